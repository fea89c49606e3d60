// The web view: HTML without scripts, pictures over http(s) only and never from local files, pages
// fetched from a local portal, the load signals and links.

#include "FakePortal.h"

#include "platform/net/ImageLoader.h"
#include "platform/net/Transfer.h"
#include "platform/screens/WebView.h"

#include <QScopeGuard>

#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

using platform::WebView;
using namespace std::chrono_literals;

namespace {

// A single-colour picture; the default 40 by 30 size gives 1200 pixels, which is the count the
// picture tests expect pixelsOf to find once a picture shows at its natural size.
QImage solid(const QColor& colour, QSize size = {40, 30}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Pixels of the view's browser close to `colour`.
int pixelsOf(WebView* view, const QColor& colour) {
    // Only the viewport is grabbed, so the frame and scroll bars are not counted; the view has to
    // be shown first for the grab to hold the painted page.
    const QImage shot = view->browser()->viewport()->grab().toImage();
    int count = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor pixel(shot.pixel(x, y));
            // A pixel counts when each channel is within 7 of the target, so blended edges mostly
            // drop out while a solid fill such as red (255,0,0) matches exactly; the bool adds 0
            // or 1.
            count += std::abs(pixel.red() - colour.red()) < 8 && std::abs(pixel.green() - colour.green()) < 8 &&
                     std::abs(pixel.blue() - colour.blue()) < 8;
        }
    }
    return count;
}

// A click on the first letters of `text`, as a finger on a link.
bool clickText(WebView* view, const QString& text) {
    QTextBrowser* browser = view->browser();
    // find gives a null cursor when the text is not in the document, and the caller learns of it
    // from the false return, before any click is sent.
    const QTextCursor found = browser->document()->find(text);
    if (found.isNull())
        return false;
    QTextCursor inside(browser->document());
    // The position one past the start lies between the first and second letters, so the centre of
    // its cursor rectangle falls on the link text itself.
    inside.setPosition(found.selectionStart() + 1);
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, browser->cursorRect(inside).center());
    return true;
}

// A loopback port that nothing listens on.
quint16 closedPort() {
    // Port 0 lets the system pick a free port; the server closes when it leaves scope at return,
    // so the port it held has no listener afterwards.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

} // namespace

// Each test function runs between init and cleanup, which give it a fresh portal, a fresh view and
// an empty temporary folder.
class WebViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void scriptBlocksNeverShow_data();
    void scriptBlocksNeverShow();
    void htmlStringFinishesOnTheNextTurn();
    void aNewLoadReplacesOneNotFinished();
    void localFilesAreNeverRead_data();
    void localFilesAreNeverRead();
    void webPicturesAreFetchedAndShown();
    void pageFromThePortal_data();
    void pageFromThePortal();
    void pictureOfAFetchedPageResolvesAgainstIt();
    void onlyWebAddressesAreFetched_data();
    void onlyWebAddressesAreFetched();
    void failedFetches_data();
    void failedFetches();
    void links_data();
    void links();
    void silentServerTimesOut();
    void redirects_data();
    void redirects();

private:
    // Tests that count pixels call this before loading, since a grab of a window that was never
    // exposed would not hold the painted page.
    void showView() {
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view));
    }

    FakePortal* m_portal = nullptr;
    WebView* m_view = nullptr;
    // Recreated for each test function and each data row, so files written by one row are gone
    // before the next.
    QTemporaryDir* m_files = nullptr;
    // The working directory seen at init; some rows of localFilesAreNeverRead change it, and
    // cleanup puts it back.
    QString m_cwd;
};

void WebViewTest::init() {
    // Both loader caches are emptied so a picture fetched by an earlier test cannot appear without
    // a request reaching this test's portal, which webPicturesAreFetchedAndShown counts.
    platform::ImageLoader::shared().clearMemory();
    platform::ImageLoader::shared().clearDisk();
    m_portal = new FakePortal;
    m_view = new WebView;
    // A fixed size, so each run lays pages out the same way before pixels are counted.
    m_view->resize(320, 480);
    m_files = new QTemporaryDir;
    QVERIFY(m_files->isValid());
    m_cwd = QDir::currentPath();
}

void WebViewTest::cleanup() {
    // Restored before the temporary folder is deleted, since a row may have made that folder the
    // working directory.
    QDir::setCurrent(m_cwd);
    delete m_view;
    m_view = nullptr;
    delete m_portal;
    m_portal = nullptr;
    delete m_files;
    m_files = nullptr;
}

// Each row hides a script body holding the word 'stolen' between or around 'Hello' and 'World';
// the test needs the surrounding text to survive and the word to be gone.
void WebViewTest::scriptBlocksNeverShow_data() {
    QTest::addColumn<QString>("html");

    QTest::newRow("plain block") << "<p>Hello</p><script>alert('stolen')</script><p>World</p>";
    QTest::newRow("capitals and attributes")
        << "<p>Hello</p><SCRIPT type=\"text/javascript\" src=\"x.js\">alert('stolen')</SCRIPT ><p>World</p>";
    QTest::newRow("across lines") << "<p>Hello</p><script>\nvar a = '<b>';\nalert('stolen');\n</script>\n<p>World</p>";
    QTest::newRow("two blocks")
        << "<script>alert('stolen')</script><p>Hello</p><script>x('stolen')</script><p>World</p>";
    // The quoted '>' checks that the opening tag is not taken to end there; if it were, the rest
    // of the tag and the script body would show as text.
    QTest::newRow("a '>' in an attribute") << "<p>Hello</p><script data-x=\"a>b\">alert('stolen')</script><p>World</p>";
    // An unclosed script runs to the end of the input, so the '<p>more</p>' inside it goes too,
    // while both paragraphs before it stay.
    QTest::newRow("never closed: to the end")
        << "<p>Hello</p><p>World</p><script>alert('stolen'); document.write('<p>more</p>')";
}

void WebViewTest::scriptBlocksNeverShow() {
    QFETCH(QString, html);

    m_view->loadHtmlString(html);
    const QString text = m_view->plainText();
    QVERIFY2(text.contains(QLatin1String("Hello")) && text.contains(QLatin1String("World")), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("stolen")), qPrintable(text));
    // The stored HTML is checked as well as the visible text, so a script kept in the markup but
    // not rendered still fails the row.
    QVERIFY(!m_view->html().contains(QLatin1String("stolen")));
    // A tag that merely starts like one stays.
    m_view->loadHtmlString(QStringLiteral("<noscript>shown</noscript><p>scripts are off</p>"));
    QVERIFY(m_view->plainText().contains(QLatin1String("shown")));
}

void WebViewTest::htmlStringFinishesOnTheNextTurn() {
    QStringList order;
    connect(m_view, &WebView::didStartLoad, this, [&order] { order << QStringLiteral("start"); });
    connect(m_view, &WebView::didFinishLoad, this, [&order] { order << QStringLiteral("finish"); });
    QSignalSpy failed(m_view, &WebView::didFailLoad);

    // The base only comes back through url() here; the page has no pictures, so nothing is fetched
    // from it.
    const QUrl base(QStringLiteral("http://127.0.0.1:1/news/"));
    m_view->loadHtmlString(QStringLiteral("<h1>标题</h1><p>正文</p>"), base);
    // The text is there at once; the signals come later.
    QVERIFY(m_view->plainText().contains(QStringLiteral("正文")));
    // Between the call and the next event-loop turn the view already reports loading while no
    // signal has fired yet.
    QVERIFY(order.isEmpty());
    QVERIFY(m_view->isLoading());
    QCOMPARE(m_view->url(), base);

    // QTRY_COMPARE spins the event loop until both signals have arrived, in this order, or its
    // timeout passes.
    QTRY_COMPARE(order, (QStringList{"start", "finish"}));
    QVERIFY(!m_view->isLoading());
    QCOMPARE(failed.count(), 0);
}

// A held portal reply keeps a fetch open; two HTML strings then replace it and each other, and the
// single finish that follows is for the last string.
void WebViewTest::aNewLoadReplacesOneNotFinished() {
    QSignalSpy finished(m_view, &WebView::didFinishLoad);
    m_portal->reply(QStringLiteral("/slow.html"), FakePortal::Reply::text("<p>slow page</p>", "text/html").held());
    m_view->loadRequest(m_portal->baseUrl().resolved(QUrl(QStringLiteral("/slow.html"))));
    // Waits until the request has reached the portal and is parked there, so the later loads
    // replace a fetch in flight and not one still unsent.
    QTRY_COMPARE(m_portal->heldCount(QStringLiteral("/slow.html")), 1);
    m_view->loadHtmlString(QStringLiteral("<p>first</p>"));
    m_view->loadHtmlString(QStringLiteral("<p>second</p>"));
    // The count of 1 is taken as soon as it is reached; the text must then be 'second', the last
    // load given.
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(m_view->plainText().contains(QLatin1String("second")));
    QVERIFY(!m_view->isLoading());
}

// Each row points a picture or a style sheet at red content on disk by a different route; any
// route that read the disk would put red pixels on screen.
void WebViewTest::localFilesAreNeverRead_data() {
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("inFolder"); // run with the files' folder as the working directory

    // DIR stands for the folder with red.png and red.css.
    QTest::newRow("file address") << ""
                                  << "<img src=\"file://DIR/red.png\">"
                                  << "" << false;
    QTest::newRow("absolute path") << ""
                                   << "<img src=\"DIR/red.png\">"
                                   << "" << false;
    QTest::newRow("relative to a file base") << ""
                                             << "<img src=\"red.png\">"
                                             << "file://DIR/" << false;
    // With no base, a relative source could only resolve against the working directory, which this
    // row sets to the files' folder.
    QTest::newRow("relative, no base, from the working folder") << ""
                                                                << "<img src=\"red.png\">"
                                                                << "" << true;
    // The working folder is set, so a relative name that fell back to it would find red.png even
    // though the base is a resource address.
    QTest::newRow("qrc base") << ""
                              << "<img src=\"red.png\">"
                              << "qrc:/" << true;
    // PNG is replaced by the base64 of the red picture, so this address carries the picture inline
    // with no disk or network involved.
    QTest::newRow("data address") << ""
                                  << "<img src=\"data:image/png;base64,PNG\">"
                                  << "" << false;
    // A table background is another attribute that loads a picture; the full width leaves room for
    // it to show.
    QTest::newRow("table background")
        << ""
        << "<table background=\"DIR/red.png\" width=\"100%\"><tr><td>cell</td></tr></table>"
        << "" << false;
    // This style sheet would paint the page background and the paragraph text red.
    QTest::newRow("style sheet file") << "<link rel=\"stylesheet\" type=\"text/css\" href=\"file://DIR/red.css\">"
                                      << ""
                                      << "" << false;
    QTest::newRow("style sheet relative to a file base")
        << "<link rel=\"stylesheet\" type=\"text/css\" href=\"red.css\">"
        << ""
        << "file://DIR/" << true;
    // A system file, once as a file address and once as a bare absolute path; it is not a picture,
    // so here the checks that matter are the page finishing and no request reaching the portal.
    QTest::newRow("system file") << ""
                                 << "<img src=\"file:///etc/hostname\"><img src=\"/etc/hostname\">"
                                 << "" << false;
}

void WebViewTest::localFilesAreNeverRead() {
    QFETCH(QString, head);
    QFETCH(QString, body);
    QFETCH(QString, base);
    QFETCH(bool, inFolder);

    // Both files are written for each row into the per-test temporary folder.
    const QString dir = m_files->path();
    const QImage red = solid(Qt::red, {60, 40});
    QVERIFY(red.save(dir + QStringLiteral("/red.png")));
    QFile css(dir + QStringLiteral("/red.css"));
    QVERIFY(css.open(QIODevice::WriteOnly));
    css.write("body { background-color: #ff0000; } p { color: #ff0000; }");
    css.close();
    if (inFolder)
        QDir::setCurrent(dir);
    // The base64 is taken from the same red picture written to disk, so the data row shows red if
    // it is decoded.
    const QString png = QString::fromLatin1(FakePortal::pngBytes(red).toBase64());
    // Placeholders are filled in all three columns: DIR first, then PNG.
    for (QString* text : {&head, &body, &base})
        text->replace(QLatin1String("DIR"), dir).replace(QLatin1String("PNG"), png);

    showView();
    QSignalSpy finished(m_view, &WebView::didFinishLoad);
    m_view->loadHtmlString(
        QStringLiteral("<html><head>%1</head><body><p>before</p>%2<p>after</p></body></html>").arg(head, body),
        QUrl(base));
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY2(m_view->plainText().contains(QLatin1String("after")), qPrintable(m_view->plainText()));
    // Zero red pixels means no picture, table background or style sheet from any of these routes
    // was applied.
    QCOMPARE(pixelsOf(m_view, Qt::red), 0);
    // Nothing went to the network either.
    QCOMPARE(m_portal->requests().size(), 0);
}

// Pictures load over http through the shared loader; the relative one resolves against
// /pics/page.html to /pics/red.png, the absolute one goes to /abs/green.png.
void WebViewTest::webPicturesAreFetchedAndShown() {
    m_portal->servePicture(QStringLiteral("/pics/red.png"), solid(Qt::red));
    m_portal->servePicture(QStringLiteral("/abs/green.png"), solid(Qt::green));
    const QUrl base = m_portal->baseUrl().resolved(QUrl(QStringLiteral("/pics/page.html")));
    const QString green = m_portal->baseUrl().resolved(QUrl(QStringLiteral("/abs/green.png"))).toString();
    showView();
    m_view->loadHtmlString(QStringLiteral("<p>pictures</p><img src=\"red.png\"><br><img src=\"%1\">").arg(green), base);

    // Exactly one request each: a picture is not fetched twice for one page.
    QTRY_COMPARE(m_portal->count(QStringLiteral("/pics/red.png")), 1);
    QTRY_COMPARE(m_portal->count(QStringLiteral("/abs/green.png")), 1);
    // They show at their size once they arrive.
    QTRY_COMPARE(pixelsOf(m_view, Qt::red), 40 * 30);
    QTRY_COMPARE(pixelsOf(m_view, Qt::green), 40 * 30);

    // The same pictures again come from the loader's cache.
    m_view->loadHtmlString(QStringLiteral("<img src=\"red.png\">"), base);
    QTRY_COMPARE(pixelsOf(m_view, Qt::red), 40 * 30);
    // Still one request: init emptied the caches, so the only fetch is the first load's and the
    // second load is served from the cache.
    QCOMPARE(m_portal->count(QStringLiteral("/pics/red.png")), 1);
}

void WebViewTest::pageFromThePortal_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("text");

    const QString terms = QStringLiteral("服务条款 café");
    QTest::newRow("utf-8 by header") << terms.toUtf8() << QByteArray("text/html; charset=utf-8") << terms;
    // With no charset in the header or the page, the bytes are read as UTF-8.
    QTest::newRow("no charset: utf-8") << terms.toUtf8() << QByteArray("text/html") << terms;
    // The header's charset value is quoted, and 0xE9 and 0xE8 are single Latin-1 bytes, so reading
    // them as UTF-8 would not give the expected text.
    QTest::newRow("latin-1 by header") << QByteArray("caf\xe9 cr\xe8me")
                                       << QByteArray("text/html; charset=\"ISO-8859-1\"")
                                       << QStringLiteral("café crème");
    // The header names no charset; the meta tag inside the page is what selects Latin-1.
    QTest::newRow("latin-1 by meta tag")
        << QByteArray("<html><head><meta charset=\"iso-8859-1\"></head><body>caf\xe9</body></html>")
        << QByteArray("text/html") << QStringLiteral("café");
    // An unrecognised charset name falls back to UTF-8 and the load still succeeds.
    QTest::newRow("unknown charset: utf-8") << terms.toUtf8() << QByteArray("text/html; charset=x-unknown") << terms;
}

void WebViewTest::pageFromThePortal() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, text);

    m_portal->reply(QStringLiteral("/terms.html"), FakePortal::Reply::text(body, contentType));
    QStringList order;
    connect(m_view, &WebView::didStartLoad, this, [&order] { order << QStringLiteral("start"); });
    connect(m_view, &WebView::didFinishLoad, this, [&order] { order << QStringLiteral("finish"); });
    QSignalSpy failed(m_view, &WebView::didFailLoad);
    const QUrl address = m_portal->baseUrl().resolved(QUrl(QStringLiteral("/terms.html")));
    m_view->loadRequest(address);
    // isLoading is true as soon as loadRequest returns, before any reply has arrived.
    QVERIFY(m_view->isLoading());

    QTRY_COMPARE(order, (QStringList{"start", "finish"}));
    QCOMPARE(failed.count(), 0);
    QVERIFY2(m_view->plainText().contains(text), qPrintable(m_view->plainText()));
    QCOMPARE(m_view->url(), address);
    QVERIFY(!m_view->isLoading());
    // The portal records every request; the page must have been fetched with GET.
    QCOMPARE(m_portal->last(QStringLiteral("/terms.html")).method, QStringLiteral("GET"));
}

// The fetched page's own address is the base for its pictures: img/photo.png inside
// /news/item.html resolves to /news/img/photo.png.
void WebViewTest::pictureOfAFetchedPageResolvesAgainstIt() {
    m_portal->reply(QStringLiteral("/news/item.html"),
                    FakePortal::Reply::text("<p>item</p><img src=\"img/photo.png\">", "text/html"));
    m_portal->servePicture(QStringLiteral("/news/img/photo.png"), solid(Qt::blue));
    showView();
    m_view->loadRequest(m_portal->baseUrl().resolved(QUrl(QStringLiteral("/news/item.html"))));
    QTRY_COMPARE(m_portal->count(QStringLiteral("/news/img/photo.png")), 1);
    QTRY_COMPARE(pixelsOf(m_view, Qt::blue), 40 * 30);
}

// Each address here has a scheme other than http(s), no scheme at all, or no host, and each must
// fail without a fetch.
void WebViewTest::onlyWebAddressesAreFetched_data() {
    QTest::addColumn<QString>("address");

    QTest::newRow("local file") << "file:///etc/passwd";
    QTest::newRow("resource") << "qrc:/images/tst_red.svg";
    QTest::newRow("data") << "data:text/html,<p>root:x:0:0</p>";
    QTest::newRow("ftp") << "ftp://127.0.0.1/passwd";
    QTest::newRow("relative") << "etc/passwd";
    QTest::newRow("empty") << "";
    // The http scheme with an empty host, so the scheme alone is not enough to be fetched.
    QTest::newRow("http without host") << "http:///etc/passwd";
}

void WebViewTest::onlyWebAddressesAreFetched() {
    QFETCH(QString, address);

    QSignalSpy started(m_view, &WebView::didStartLoad);
    QSignalSpy finished(m_view, &WebView::didFinishLoad);
    QSignalSpy failed(m_view, &WebView::didFailLoad);
    m_view->loadRequest(QUrl(address));
    QCOMPARE(failed.count(), 0); // not inside the call
    // The failure comes on a later event-loop turn, carrying a non-empty message as its first
    // argument.
    QTRY_COMPARE(failed.count(), 1);
    QVERIFY(!failed.first().first().toString().isEmpty());
    // No start or finish has been emitted by the time the failure arrives, and no file content
    // reached the text.
    QCOMPARE(started.count(), 0);
    QCOMPARE(finished.count(), 0);
    QVERIFY(!m_view->plainText().contains(QLatin1String("root:")));
    QVERIFY(!m_view->isLoading());
}

void WebViewTest::failedFetches_data() {
    QTest::addColumn<QString>("what");

    QTest::newRow("not found") << "404";
    QTest::newRow("server error") << "500";
    QTest::newRow("nobody listening") << "closed";
}

void WebViewTest::failedFetches() {
    QFETCH(QString, what);

    // For 'closed' the portal is left unscripted and only the port changes to one with no
    // listener; otherwise the portal answers with an HTML body and that status, so an error page
    // with a body still counts as a failure.
    QUrl address = m_portal->baseUrl().resolved(QUrl(QStringLiteral("/page.html")));
    if (what == QLatin1String("closed"))
        address.setPort(closedPort());
    else
        m_portal->reply(QStringLiteral("/page.html"),
                        FakePortal::Reply::text("<p>error page</p>", "text/html", what.toInt()));
    // This string's signals are still pending when loadRequest is called, so a finish count of 0
    // also relies on the new load replacing it.
    m_view->loadHtmlString(QStringLiteral("<p>earlier</p>"));
    QSignalSpy finished(m_view, &WebView::didFinishLoad);
    QSignalSpy failed(m_view, &WebView::didFailLoad);
    m_view->loadRequest(address);
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(finished.count(), 0);
    QVERIFY(!m_view->isLoading());
}

void WebViewTest::links_data() {
    QTest::addColumn<bool>("follow");
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("activated"); // PORTAL stands for the portal's address
    QTest::addColumn<bool>("loads");

    // With following off, a click only reports the link, even to a page the portal would serve.
    QTest::newRow("reported only") << false << "PORTAL/next.html"
                                   << "PORTAL/next.html" << false;
    QTest::newRow("followed") << true << "PORTAL/next.html"
                              << "PORTAL/next.html" << true;
    // A relative href resolves against /first.html, so the signal carries PORTAL/next.html.
    QTest::newRow("relative, followed") << true << "next.html"
                                        << "PORTAL/next.html" << true;
    QTest::newRow("relative, reported only") << false << "next.html"
                                             << "PORTAL/next.html" << false;
    // Even with following on, file and javascript links are reported but not loaded.
    QTest::newRow("file link never followed") << true << "file:///etc/passwd"
                                              << "file:///etc/passwd" << false;
    QTest::newRow("script link never followed") << true << "javascript:alert(1)"
                                                << "javascript:alert(1)" << false;
    // tel: is not a web address: it is reported with following on, and nothing loads.
    QTest::newRow("phone number reported") << true << "tel:12345"
                                           << "tel:12345" << false;
}

void WebViewTest::links() {
    QFETCH(bool, follow);
    QFETCH(QString, href);
    QFETCH(QString, activated);
    QFETCH(bool, loads);

    const QString portal = m_portal->baseUrl().toString();
    href.replace(QLatin1String("PORTAL"), portal);
    activated.replace(QLatin1String("PORTAL"), portal);
    m_portal->reply(QStringLiteral("/next.html"), FakePortal::Reply::text("<p>the next page</p>", "text/html"));

    m_view->setFollowsLinks(follow);
    QCOMPARE(m_view->followsLinks(), follow);
    showView();
    QSignalSpy finished(m_view, &WebView::didFinishLoad);
    m_view->loadHtmlString(QStringLiteral("<p><a href=\"%1\">LINKTEXT</a></p><p>first page</p>").arg(href),
                           m_portal->baseUrl().resolved(QUrl(QStringLiteral("/first.html"))));
    // The first page must finish before the click, so the click lands on laid-out text.
    QTRY_COMPARE(finished.count(), 1);

    QSignalSpy linkActivated(m_view, &WebView::linkActivated);
    QVERIFY(clickText(m_view, QStringLiteral("LINKTEXT")));
    // One linkActivated per click whatever the following setting, carrying the resolved address.
    QCOMPARE(linkActivated.count(), 1);
    QCOMPARE(linkActivated.first().first().toUrl(), QUrl(activated));
    if (loads) {
        QTRY_COMPARE(finished.count(), 2);
        QVERIFY(m_view->plainText().contains(QLatin1String("the next page")));
        QCOMPARE(m_view->url(), QUrl(activated));
    } else {
        QVERIFY(m_view->plainText().contains(QLatin1String("first page")));
        QVERIFY(!m_view->isLoading());
    }
    // The portal's count confirms the next page went over the network only in the rows that load
    // it.
    QCOMPARE(m_portal->count(QStringLiteral("/next.html")), loads ? 1 : 0);
}

void WebViewTest::silentServerTimesOut() {
    // The scope guard puts the default timeout back even when a check below fails and returns
    // early, so later tests keep the normal timeout.
    const auto restore = qScopeGuard([] { platform::transfer::setTimeout(platform::transfer::kDefaultTimeout); });
    platform::transfer::setTimeout(300ms);
    // never() parks the request with no answer, so only the 300 ms timeout can end it.
    m_portal->reply(QStringLiteral("/page.html"), FakePortal::Reply::never());
    QSignalSpy finished(m_view, &WebView::didFinishLoad);
    QSignalSpy failed(m_view, &WebView::didFailLoad);
    m_view->loadRequest(m_portal->baseUrl().resolved(QUrl(QStringLiteral("/page.html"))));
    QTRY_COMPARE(failed.count(), 1);
    // The failure message must name the timeout.
    QVERIFY2(failed.first().first().toString().contains(QLatin1String("timed out")),
             qPrintable(failed.first().first().toString()));
    QCOMPARE(finished.count(), 0);
    QVERIFY(!m_view->isLoading());
    // The view must also hang up: the portal counts held requests whose socket is still connected,
    // and that has to drop to 0.
    QTRY_COMPARE(m_portal->openUnanswered(), 0);
}

void WebViewTest::redirects_data() {
    QTest::addColumn<bool>("sameServer");
    QTest::newRow("same server: followed") << true;
    QTest::newRow("another port: refused") << false;
}

// A 307 with a Location header points either to the same portal or to a second one on another
// port; only the same server is followed.
void WebViewTest::redirects() {
    QFETCH(bool, sameServer);
    FakePortal other;
    m_portal->reply(QStringLiteral("/moved.html"), FakePortal::Reply::text("<p>moved here</p>", "text/html"));
    other.reply(QStringLiteral("/moved.html"), FakePortal::Reply::text("<p>moved here</p>", "text/html"));
    const QUrl target =
        (sameServer ? m_portal->baseUrl() : other.baseUrl()).resolved(QUrl(QStringLiteral("/moved.html")));
    m_portal->reply(QStringLiteral("/page.html"),
                    FakePortal::Reply::text("", "text/html", 307).withHeader("Location", target.toEncoded()));

    QSignalSpy finished(m_view, &WebView::didFinishLoad);
    QSignalSpy failed(m_view, &WebView::didFailLoad);
    m_view->loadRequest(m_portal->baseUrl().resolved(QUrl(QStringLiteral("/page.html"))));
    // Waits for whichever outcome comes first, then checks which one it was.
    QTRY_COMPARE(finished.count() + failed.count(), 1);
    QCOMPARE(finished.count(), sameServer ? 1 : 0);
    QCOMPARE(m_view->plainText().contains(QLatin1String("moved here")), sameServer);
    // The other portal sees no request at all, so the refusal comes before any connection to it.
    QCOMPARE(other.requests().size(), 0);
}

QTEST_MAIN(WebViewTest)
#include "tst_web_view.moc"
