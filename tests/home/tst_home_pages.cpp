// The two small screens of the home tab, the first-run slides and the web channels, and the home
// screen against the sample portal: its slideshow and every channel the grid opens.

#include <QtTest>

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTextBrowser>
#include <functional>

#include "FakePortal.h"
#include "SamplePortal.h"
#include "UiHelpers.h"
#include "app/forum/ForumVC.h"
#include "app/groupbuy/TgVC.h"
#include "app/home/CategoryListVC.h"
#include "app/home/HomeInfoVC.h"
#include "app/home/HomePPTVC.h"
#include "app/home/ViewController.h"
#include "app/news/NewsVC.h"
#include "core/Config.h"
#include "core/StoredKeys.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/WebView.h"
#include "platform/screens/Window.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/ImageView.h"
#include "platform/views/PagedScrollView.h"
#include "platform/views/TableView.h"

using platform::UserDefaults;
using Reply = FakePortal::Reply;

namespace {

// Key of the fake portal's reply to the home screen's picture request; the sample portal answers
// the same request (func=homepictext) with an "activities" list, and here that list is empty so
// the home screen's own load ends at once.
const QString kSlides = QStringLiteral("plugin:homepictext");

// Wraps a fragment in a minimal HTML page and returns it as UTF-8 bytes, matching the
// "charset=utf-8" replies; page("again") gives "<html><body>again</body></html>".
QByteArray page(const QString& body) {
    return QStringLiteral("<html><body>%1</body></html>").arg(body).toUtf8();
}

} // namespace

// Each private slot is one test; init and cleanup run around every one, so each test gets a new
// fake portal, cleared stored values and a reset Config.
class TestHomePages : public QObject {
    Q_OBJECT

private:
    // Created in init and deleted in cleanup, so every test starts with no registered replies
    // beyond the default picture one.
    FakePortal* m_portal = nullptr;
    // Only set once show() runs; cleanup deletes it and sets it back to null, so a test that never
    // calls show() leaves nothing to delete.
    platform::Window* m_window = nullptr;
    platform::NavigationController* m_stack = nullptr;
    // A guarded pointer: it turns null when the home screen is destroyed instead of dangling
    // between tests.
    QPointer<ViewController> m_home;

    // Builds a window whose navigation stack has a new home screen at its root. The slides and the
    // picture request come as the home screen is shown, so tests set the stored flag and portal
    // replies before calling it.
    void show() {
        m_window = new platform::Window;
        m_home = new ViewController;
        m_stack = new platform::NavigationController(m_home);
        m_window->setRootScreen(m_stack);
        m_window->makeKeyAndVisible();
    }

    // Opens a grid channel, waits until it shows what it loaded, and goes back home.
    void openAndReturn(int tag, const std::function<bool(platform::Screen*)>& shows) {
        // The push is expected to happen at once: the next step reads the top screen immediately
        // and requires it to differ from home.
        m_home->buttonPressed(tag);
        platform::Screen* top = m_stack->topViewController();
        QVERIFY(top != m_home);
        // Polls the predicate until it holds or the wait times out; the failure message is the
        // screen's title, so a failure names the channel.
        QTRY_VERIFY2(shows(top), qPrintable(top->title()));
        // Waits for the HUD to go so the next channel does not start with the previous one's HUD
        // still up.
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        // A QVERIFY in this helper only returns from the helper, which is why the caller checks
        // QTest::currentTestFailed after each call.
        m_stack->popToRoot(false);
        QTRY_COMPARE(m_stack->topViewController(), m_home.data());
    }

    // Null whenever the top screen is not the slides screen, which the tests use to mean "no
    // slides shown".
    HomePPTVC* slides() const { return qobject_cast<HomePPTVC*>(m_stack->topViewController()); }

    // Tap button of page i, found by the object name "welcomeButton<i>"; call it only while the
    // slides are on top, because slides() is null otherwise.
    QAbstractButton* slideButton(int i) const {
        return slides()->findChild<QAbstractButton*>(QStringLiteral("welcomeButton%1").arg(i));
    }

    // A web channel of that type pushed on the home stack, once the home screen's own reply is in (its
    // HUD is the one the channel shows too); null when that reply did not come.
    HomeInfoVC* openChannel(int typeId) {
        // An empty picture list lets the home screen finish loading quickly, so its HUD is gone
        // before the channel's HUD is checked.
        m_portal->reply(kSlides, Reply::json(QJsonObject{{"activities", QJsonArray()}}));
        // With the flag set to "1" no slides are pushed, so the channel goes straight onto the
        // home screen.
        UserDefaults::standard().setString(storedkeys::kIsShowPpt, QStringLiteral("1"));
        show();
        // Waits for the home screen's scroll view and for its HUD to go. A HUD still up from home
        // would otherwise be taken for the channel's HUD. If the wait times out, null is returned
        // and the caller's QVERIFY fails.
        if (!testwait::until([this] { return m_home->scrollView() && !platform::ProgressHud::isShown(); }))
            return nullptr;
        auto* channel = new HomeInfoVC;
        // The type is set before the push: the HUD is already up when this returns
        // (channelLoadsItsPage checks it), so loading begins as the channel is pushed.
        channel->setTypeid(typeId);
        channel->setHidesBottomBarWhenPushed(true);
        // Pushed without animation, so the geometry is final at once (channelLoadsItsPage compares
        // the web view with channel->rect()).
        m_stack->push(channel, false);
        return channel;
    }

private Q_SLOTS:
    void init() {
        // Clearing the stored values leaves "isshowppt" absent, so the slides show unless a test
        // sets the flag.
        UserDefaults::standard().clear();
        Config::instance().reset();
        m_portal = new FakePortal;
        // Both the forum and the site point at the fake portal, so every request from the home
        // screen reaches it.
        Config::instance().forumBaseUrl = m_portal->baseUrl();
        Config::instance().siteBaseUrl = m_portal->baseUrl();
        // The same server under another name, to tell the classifieds server's pages from the site's.
        Config::instance().classifiedsBaseUrl = QUrl(QStringLiteral("http://localhost:%1").arg(m_portal->port()));
        // A default reply for every test, so the home screen's picture request never goes
        // unanswered.
        m_portal->reply(kSlides, Reply::json(QJsonObject{{"activities", QJsonArray()}}));
    }

    void cleanup() {
        // Banners and the HUD are shared across screens (ProgressHud::isShown is static), so any
        // left up would leak into the next test's checks.
        for (platform::NotificationBanner* banner : platform::NotificationBanner::all())
            banner->close();
        platform::ProgressHud::dismiss();
        delete m_window;
        m_window = nullptr;
        delete m_portal;
        m_portal = nullptr;
        // Reset so the deleted portal's addresses do not carry over into the next test.
        Config::instance().reset();
    }

    // ---- first-run slides ----

    // Until "isshowppt" is the text "1" the slides are pushed without animation, bar and tab bar hidden.
    void slidesUntilFinished_data() {
        // Only the exact text "1" hides the slides: an absent value, "0" and "yes" all show them.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("shown");
        QTest::newRow("absent") << QVariant() << true;
        QTest::newRow("0") << QVariant("0") << true;
        QTest::newRow("other text") << QVariant("yes") << true;
        QTest::newRow("1") << QVariant("1") << false;
    }

    void slidesUntilFinished() {
        QFETCH(QVariant, stored);
        QFETCH(bool, shown);
        // In the "absent" row the QVariant is null, so the key is set to an invalid value rather
        // than a text.
        UserDefaults::standard().setObject(storedkeys::kIsShowPpt, stored);
        QCOMPARE(ViewController::isShowPPT(), shown);
        show();
        QCOMPARE(slides() != nullptr, shown);
        // Two screens mean home plus the slides pushed over it.
        QCOMPARE(m_stack->viewControllers().size(), shown ? 2 : 1);
        QCOMPARE(m_stack->isNavigationBarHidden(), shown);
        if (shown) {
            QVERIFY(slides()->hidesBottomBarWhenPushed());
            // Being at (0,0) straight after show() means the push did not slide in.
            QCOMPARE(slides()->pos(), QPoint(0, 0)); // no slide-in
        }
    }

    // Three white pages, each with its picture at its own size and a tap area over the page; a page's
    // picture is decoded when the page comes into view.
    void slidesPages() {
        show();
        HomePPTVC* ppt = slides();
        QVERIFY(ppt);
        platform::PagedScrollView* scroll = ppt->scrollView();
        QVERIFY(scroll->isPagingEnabled());
        QVERIFY(!scroll->showsHorizontalScrollIndicator());
        // Polled because the scroll view takes the slides screen's size after layout; width 320
        // gives content 960 for three pages.
        QTRY_COMPARE(scroll->size(), ppt->size());
        QCOMPARE(ppt->width(), 320);
        QCOMPARE(scroll->contentWidth(), 960);
        for (int i = 0; i < HomePPTVC::kPages; ++i) {
            QWidget* pageView = scroll->contentView()->findChild<QWidget*>(QStringLiteral("welcome%1").arg(i));
            QVERIFY(pageView);
            // Page i sits at x = 320*i; page 2, for example, must be QRect(640, 0, 320, height).
            QCOMPARE(pageView->geometry(), QRect(320 * i, 0, 320, ppt->height()));
            QCOMPARE(pageView->palette().color(QPalette::Window), QColor(Qt::white));
            auto* picture = pageView->findChild<platform::ImageView*>(QStringLiteral("welcomePicture"));
            QCOMPARE(picture->image().isNull(), i > 0); // the page before is in view, not this one
            // Brings page i into view (i = 1 gives offset 320); the picture must be decoded only
            // after this.
            scroll->setContentOffset(320 * i);
            // Picture names are numbered from 1, so page 0 shows welcom1.png.
            const QImage expected = platform::ImageView::imageNamed(QStringLiteral("welcom%1.png").arg(i + 1));
            QVERIFY(!expected.isNull());
            QCOMPARE(picture->image(), expected);
            // Placed at the page origin at its natural size, not scaled to the page.
            QCOMPARE(picture->geometry(), QRect(QPoint(0, 0), expected.size()));
            // The button covers the whole page, so a tap anywhere on it counts.
            QCOMPARE(slideButton(i)->geometry(), pageView->rect());
        }
    }

    // Taps on the first two pictures only log; one on the third stores "1", brings the bar back and
    // returns to the home screen, which shows no slides from then on.
    void tapOnTheLastSlideFinishes() {
        show();
        QVERIFY(slides());
        for (int i = 0; i < 2; ++i) {
            // Expects the exact info message "click:<i>"; Qt Test fails the test if the message
            // does not appear, and keeps it out of the output.
            QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("click:%1").arg(i)));
            uitest::tap(slideButton(i));
            QVERIFY(slides());
            // The first two taps must leave the flag unwritten, so the slides would still come
            // back.
            QVERIFY(!UserDefaults::standard().contains(storedkeys::kIsShowPpt));
        }
        // Swiped on to the third picture, then tapped.
        slides()->scrollView()->setContentOffset(640);
        QTest::ignoreMessage(QtInfoMsg, "click:2");
        uitest::tap(slideButton(2));
        const QVariant stored = UserDefaults::standard().object(storedkeys::kIsShowPpt);
        // Stored as a QString rather than an int or bool, matching the text "1" that
        // slidesUntilFinished requires.
        QCOMPARE(stored.typeId(), QMetaType::QString);
        QCOMPARE(stored.toString(), QStringLiteral("1"));
        QVERIFY(!m_stack->isNavigationBarHidden());
        // Polled because the slides leave the stack after the tap returns.
        QTRY_COMPARE(m_stack->viewControllers().size(), 1);
        QTRY_VERIFY(m_home->isVisibleToUser());
        QCOMPARE(m_stack->topViewController(), m_home.data());

        // Pushing and popping a blank screen makes home appear again; with the flag stored, no
        // slides are pushed and the stack stays at one screen.
        m_stack->push(new platform::Screen, false);
        m_stack->pop(false);
        QTRY_COMPARE(m_stack->topViewController(), m_home.data());
        QCOMPARE(m_stack->viewControllers().size(), 1);
    }

    // Left without finishing, the slides come again at the next appearance.
    void slidesComeAgainUntilFinished() {
        show();
        QVERIFY(slides());
        // The bar is shown before leaving, so the check below proves the slides hide it again.
        m_stack->setNavigationBarHidden(false);
        // Home appears again with the flag still unset, so the slides are pushed anew.
        m_stack->popToRoot(false);
        QTRY_VERIFY(slides());
        QCOMPARE(m_stack->viewControllers().size(), 2);
        QVERIFY(m_stack->isNavigationBarHidden());
    }

    // ---- web channels ----

    void channelAddresses_data() {
        QTest::addColumn<int>("typeId");
        QTest::addColumn<QString>("address");
        // Type 1 goes to the site's /house/, type 2 to /message/, type 3 to the classifieds base
        // plus /wap/, and every other type (0, 4, -1) to the site root; the site's port 81 is
        // kept.
        QTest::newRow("1 house") << 1 << "http://m.site.example:81/house/";
        QTest::newRow("2 message") << 2 << "http://m.site.example:81/message/";
        QTest::newRow("3 classifieds") << 3 << "http://fenlei.example/wap/";
        QTest::newRow("0 root") << 0 << "http://m.site.example:81/";
        QTest::newRow("4 root") << 4 << "http://m.site.example:81/";
        QTest::newRow("-1 root") << -1 << "http://m.site.example:81/";
    }

    void channelAddresses() {
        QFETCH(int, typeId);
        QFETCH(QString, address);
        Config::instance().siteBaseUrl = QUrl(QStringLiteral("http://m.site.example:81/"));
        Config::instance().classifiedsBaseUrl = QUrl(QStringLiteral("http://fenlei.example"));
        // Checked on the static address function alone, with no screen shown.
        QCOMPARE(HomeInfoVC::addressFor(typeId), QUrl(address));
    }

    // The channel's page loads into the web view under the HUD, which goes when it has come.
    void channelLoadsItsPage_data() {
        QTest::addColumn<int>("typeId");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("host");
        // The host column tells which base the request went to: type 3 goes to "localhost" (the
        // classifieds base from init), the others to the site base; type 9 falls to the root.
        QTest::newRow("house") << 1 << "/house/"
                               << "127.0.0.1";
        QTest::newRow("message") << 2 << "/message/"
                                 << "127.0.0.1";
        QTest::newRow("classifieds") << 3 << "/wap/"
                                     << "localhost";
        QTest::newRow("root") << 9 << "/"
                              << "127.0.0.1";
    }

    void channelLoadsItsPage() {
        QFETCH(int, typeId);
        QFETCH(QString, path);
        QFETCH(QString, host);
        // The 300 ms delay keeps the HUD up long enough to be seen before the page arrives.
        m_portal->reply(path,
                        Reply::text(page(QStringLiteral("<h3>频道%1</h3>").arg(typeId)), "text/html; charset=utf-8")
                            .withDelay(300));
        HomeInfoVC* channel = openChannel(typeId);
        QVERIFY(channel);
        platform::WebView* web = channel->mywebview();
        QVERIFY(web);
        QCOMPARE(web->objectName(), QStringLiteral("mywebview"));
        QVERIFY(web->followsLinks());
        QVERIFY(platform::ProgressHud::isShown());
        // Exactly one request: opening the channel loads its page once.
        QTRY_COMPARE(m_portal->count(path), 1);
        // The port is cut off the host header, so "localhost:54321" becomes "localhost".
        QCOMPARE(m_portal->last(path).headers.value("host").section(QLatin1Char(':'), 0, 0), host);
        QTRY_VERIFY(web->plainText().contains(QStringLiteral("频道%1").arg(typeId)));
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        QCOMPARE(web->url().path(), path);
        // The web view fills the whole channel.
        QCOMPARE(web->geometry(), channel->rect());
    }

    // A link followed inside the channel shows the HUD again until its page has come.
    void linksAreFollowedInside() {
        m_portal->reply(QStringLiteral("/house/"),
                        Reply::text(page(QStringLiteral("<a href=\"/message/\">便民信息</a>")), "text/html"));
        // Held until released, so the HUD can be checked while the followed link is still loading.
        m_portal->reply(QStringLiteral("/message/"),
                        Reply::text(page(QStringLiteral("公交与天气")), "text/html").held());
        HomeInfoVC* channel = openChannel(1);
        QVERIFY(channel);
        platform::WebView* web = channel->mywebview();
        QTRY_VERIFY(web->plainText().contains(QStringLiteral("便民信息")));
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        // Emitting anchorClicked stands for a tap on the link; the relative address is followed
        // from the current page on the portal.
        Q_EMIT web->browser()->anchorClicked(QUrl(QStringLiteral("/message/")));
        QTRY_VERIFY(platform::ProgressHud::isShown());
        // A held count of one means the request reached the portal and is parked there; the HUD
        // must still be up.
        QTRY_COMPARE(m_portal->heldCount(QStringLiteral("/message/")), 1);
        QVERIFY(platform::ProgressHud::isShown());
        QVERIFY(m_portal->release(QStringLiteral("/message/")));
        QTRY_VERIFY(web->plainText().contains(QStringLiteral("公交与天气")));
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        // After the release there is still one request, so the link was not loaded twice.
        QCOMPARE(m_portal->count(QStringLiteral("/message/")), 1);
    }

    // Only a category page on the classifieds server, with a plain number, is the app's own list.
    void categoryOfLinks_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("catid");
        // A catid is returned only for http, a case-insensitive classifieds host, the default port
        // 80 (written out or not), the path /wap/list.php and a value of digits only; "-3" and an
        // 11-digit value are rejected. Anything else gives an empty string.
        QTest::newRow("category") << "http://fenlei.example/wap/list.php?catid=3"
                                  << "3";
        QTest::newRow("explicit port") << "http://fenlei.example:80/wap/list.php?catid=12&x=1"
                                       << "12";
        QTest::newRow("host in capitals") << "http://FENLEI.example/wap/list.php?catid=3"
                                          << "3";
        QTest::newRow("other host") << "http://m.site.example/wap/list.php?catid=3"
                                    << "";
        QTest::newRow("other port") << "http://fenlei.example:8080/wap/list.php?catid=3"
                                    << "";
        QTest::newRow("other scheme") << "https://fenlei.example/wap/list.php?catid=3"
                                      << "";
        QTest::newRow("other path") << "http://fenlei.example/wap/show.php?catid=3"
                                    << "";
        QTest::newRow("no catid") << "http://fenlei.example/wap/list.php"
                                  << "";
        QTest::newRow("empty catid") << "http://fenlei.example/wap/list.php?catid="
                                     << "";
        QTest::newRow("not a number") << "http://fenlei.example/wap/list.php?catid=3%26page%3D9"
                                      << "";
        QTest::newRow("negative") << "http://fenlei.example/wap/list.php?catid=-3"
                                  << "";
        QTest::newRow("too long") << "http://fenlei.example/wap/list.php?catid=12345678901"
                                  << "";
    }

    void categoryOfLinks() {
        QFETCH(QString, link);
        QFETCH(QString, catid);
        // The base has no port, so port 80 is the one that matches.
        Config::instance().classifiedsBaseUrl = QUrl(QStringLiteral("http://fenlei.example"));
        QCOMPARE(HomeInfoVC::categoryOf(QUrl(link)), catid);
    }

    // In the classifieds channel a category link opens the app's list of that category, titled by the
    // link's words, and the web view stays on its page; another link is followed as usual.
    void classifiedsCategoryLinkOpensTheList() {
        // The page has one category link and one ordinary link, for the two paths tested below.
        m_portal->reply(QStringLiteral("/wap/"),
                        Reply::text(page(QStringLiteral("<p><a href=\"/wap/list.php?catid=2\">二手 物品</a>：自行车</p>"
                                                        "<p><a href=\"/wap/about.html\">关于</a></p>")),
                                    "text/html; charset=utf-8"));
        m_portal->reply(QStringLiteral("/wap/about.html"),
                        Reply::text(page(QStringLiteral("本城分类信息")), "text/html"));
        HomeInfoVC* channel = openChannel(3);
        QVERIFY(channel);
        platform::WebView* web = channel->mywebview();
        QTRY_VERIFY(web->plainText().contains(QStringLiteral("自行车")));
        QTRY_VERIFY(!platform::ProgressHud::isShown());

        // The category link is taken over: a list screen with catid "2" is pushed, titled by the
        // link's text.
        Q_EMIT web->browser()->anchorClicked(QUrl(QStringLiteral("/wap/list.php?catid=2")));
        QTRY_VERIFY(qobject_cast<CategoryListVC*>(m_stack->topViewController()));
        auto* list = qobject_cast<CategoryListVC*>(m_stack->topViewController());
        QCOMPARE(list->catid(), QStringLiteral("2"));
        QCOMPARE(list->title(), QStringLiteral("二手 物品"));
        QCOMPARE(web->url().path(), QStringLiteral("/wap/"));
        // The web view neither moved off /wap/ nor started a load for the category link.
        QVERIFY(!web->isLoading());

        m_stack->pop(false);
        QTRY_COMPARE(m_stack->topViewController(), channel);
        // After returning, the ordinary link loads in place, and no screen is pushed.
        Q_EMIT web->browser()->anchorClicked(QUrl(QStringLiteral("/wap/about.html")));
        QTRY_COMPARE(web->url().path(), QStringLiteral("/wap/about.html"));
        QCOMPARE(m_stack->topViewController(), channel);
    }

    // Elsewhere a link of that shape is an ordinary page of the site.
    void categoryLinkOutsideTheClassifiedsChannelIsFollowed() {
        // The classifieds base is set equal to the site base, so the link is on the classifieds
        // server; channel 1 still follows it, so the takeover depends on the channel type as well.
        Config::instance().classifiedsBaseUrl = m_portal->baseUrl();
        m_portal->reply(
            QStringLiteral("/house/"),
            Reply::text(page(QStringLiteral("<a href=\"/wap/list.php?catid=2\">二手物品</a>")), "text/html"));
        // Registered under the path alone; the page requested carries the query catid=2.
        m_portal->reply(QStringLiteral("/wap/list.php"), Reply::text(page(QStringLiteral("网页列表")), "text/html"));
        HomeInfoVC* channel = openChannel(1);
        QVERIFY(channel);
        platform::WebView* web = channel->mywebview();
        QTRY_VERIFY(web->plainText().contains(QStringLiteral("二手物品")));
        Q_EMIT web->browser()->anchorClicked(QUrl(QStringLiteral("/wap/list.php?catid=2")));
        QTRY_VERIFY(web->plainText().contains(QStringLiteral("网页列表")));
        QCOMPARE(m_stack->topViewController(), channel);
    }

    // A page that fails says so: the HUD's error text, and the word stays over the blank page.
    void failedLoadSaysSo_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("not found") << 404;
        QTest::newRow("server error") << 500;
    }

    void failedLoadSaysSo() {
        QFETCH(int, status);
        // The 200 ms delay keeps the spinner HUD up long enough to be seen before the failure
        // arrives.
        m_portal->reply(QStringLiteral("/house/"), Reply::text("<p>x</p>", "text/html", status).withDelay(200));
        HomeInfoVC* channel = openChannel(1);
        QVERIFY(channel);
        QVERIFY(platform::ProgressHud::isShown());
        // Starts as Spinner, so reading Error afterwards proves that waitForHudText reported the
        // error look.
        platform::ProgressHud::Look look = platform::ProgressHud::Look::Spinner;
        QVERIFY(uitest::waitForHudText(QStringLiteral("无法获取数据,请检查网络或重试"), &look));
        QCOMPARE(look, platform::ProgressHud::Look::Error);
        QVERIFY(!channel->mywebview()->isLoading());
        QLabel* word = channel->failureLabel();
        QVERIFY(word && word->isVisible());
        QCOMPARE(word->text(), QStringLiteral("无法获取数据,请检查网络或重试"));
        // The failure label lies inside the channel's bounds.
        QVERIFY(channel->rect().contains(word->geometry()));
        // The HUD goes away on its own, and the label stays up after it.
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        QVERIFY(word->isVisible());
        // The failure is shown only by the HUD and the label, with no banner or alert as well.
        QVERIFY(uitest::currentBanner() == nullptr);
        QVERIFY(uitest::currentAlert() == nullptr);
        QCOMPARE(m_stack->topViewController(), channel);
    }

    // A page that loads after a failed one takes the word away.
    void laterPageHidesTheFailure() {
        m_portal->reply(QStringLiteral("/house/"), Reply::text("<p>x</p>", "text/html", 500));
        HomeInfoVC* channel = openChannel(1);
        QVERIFY(channel);
        QTRY_VERIFY(channel->failureLabel()->isVisible());
        // Re-registering the path gives the next request the successful reply.
        m_portal->reply(QStringLiteral("/house/"), Reply::text(page(QStringLiteral("again")), "text/html"));
        // The same address as before, loaded again directly on the web view.
        channel->mywebview()->loadRequest(HomeInfoVC::addressFor(1));
        QTRY_VERIFY(channel->mywebview()->plainText().contains(QStringLiteral("again")));
        QVERIFY(!channel->failureLabel()->isVisible());
    }

    // Leaving while the page is still coming drops it, and the HUD with it.
    void leavingWhileLoadingDropsTheHud() {
        // Held so the page never arrives while the channel is on screen.
        m_portal->reply(QStringLiteral("/house/"), Reply::text(page("late"), "text/html").held());
        HomeInfoVC* channel = openChannel(1);
        QVERIFY(channel);
        QTRY_COMPARE(m_portal->heldCount(QStringLiteral("/house/")), 1);
        QVERIFY(platform::ProgressHud::isShown());
        // Guarded so the channel's deletion after the pop can be checked without a dangling
        // pointer.
        QPointer<HomeInfoVC> guard(channel);
        m_stack->pop(false);
        QTRY_VERIFY(!platform::ProgressHud::isShown());
        // Polled because the channel is destroyed some time after the pop, not during it.
        QTRY_VERIFY(!guard);
    }

    // ---- the sample portal ----

    // The sample portal's focus pictures: a list of items with absolute picture addresses on itself.
    void samplePortalFocusPictures() {
        SamplePortal sample(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        // The returned port must be nonzero for the test to go on; the picture addresses are
        // checked against it below.
        const quint16 port = sample.start(0);
        QVERIFY(port != 0);
        // The request is answered directly, without the network, with the query
        // "id=iphone:user&func=homepictext".
        const SamplePortal::Answer answer =
            sample.answer(QStringLiteral("/plugin.php"), QStringLiteral("id=iphone:user&func=homepictext"),
                          QByteArray(), "application/x-www-form-urlencoded");
        QCOMPARE(answer.status, 200);
        const QJsonArray items = QJsonDocument::fromJson(answer.body).object().value("activities").toArray();
        QVERIFY(items.size() >= 3);
        for (const QJsonValue& value : items) {
            const QJsonObject item = value.toObject();
            const QUrl picture(item.value("picurl").toString());
            QCOMPARE(picture.scheme(), QStringLiteral("http"));
            // Every picture address points back at the sample portal itself, on its running port.
            QCOMPARE(picture.port(), int(port));
            QVERIFY(!item.value("title").toString().isEmpty());
            // The id may be a number or a text; toVariant().toString() accepts both.
            QVERIFY(!item.value("id").toVariant().toString().isEmpty());
        }
        // These are the pages the web channels open: root, house, message and classifieds.
        for (const char* path : {"/", "/house/", "/message/", "/wap/"}) {
            const SamplePortal::Answer html = sample.answer(QString::fromLatin1(path), {}, {}, {});
            QCOMPARE(html.status, 200);
            QVERIFY(html.contentType.startsWith("text/html"));
            QVERIFY2(html.body.contains("<a href="), path); // each page leads on
        }
    }

    // Against the sample portal the home screen shows its pictures and reaches news, boards, deals and
    // the web channels.
    void homeReachesEveryChannelOnTheSamplePortal() {
        SamplePortal sample(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        // start returns the port, and a nonzero port passes the check.
        QVERIFY(sample.start(0));
        Config& config = Config::instance();
        const QUrl base = sample.baseUrl();
        config.forumBaseUrl = base;
        config.groupBuyBaseUrl = base;
        config.classifiedsBaseUrl = base;
        config.siteBaseUrl = base;
        // The flag keeps the slides away, so the grid's buttons act on the home screen directly.
        UserDefaults::standard().setString(storedkeys::kIsShowPpt, QStringLiteral("1"));
        show();
        QTRY_VERIFY(m_home->scrollView());
        QVERIFY(m_home->list().size() >= 3);
        // The slideshow picture must load from the address the sample portal gave.
        auto* picture = m_home->scrollView()->findChild<platform::ImageView*>(QStringLiteral("slidePicture"));
        QTRY_VERIFY(!picture->image().isNull());

        // Each predicate checks that the pushed screen has the expected type and that its loaded
        // data has arrived.
        openAndReturn(ViewController::TagNews, [](platform::Screen* s) {
            auto* news = qobject_cast<NewsVC*>(s);
            return news && news->newsTable()->numberOfRows(0) > 0;
        });
        // Stops here if the helper failed, since its own QVERIFY only left the helper.
        QVERIFY(!QTest::currentTestFailed());
        openAndReturn(ViewController::TagBoards, [](platform::Screen* s) {
            auto* boards = qobject_cast<ForumVC*>(s);
            return boards && boards->theadtable()->numberOfSections() > 0;
        });
        QVERIFY(!QTest::currentTestFailed());
        openAndReturn(ViewController::TagDeals, [](platform::Screen* s) {
            auto* deals = qobject_cast<TgVC*>(s);
            return deals && deals->tableView()->numberOfRows(0) > 0;
        });
        QVERIFY(!QTest::currentTestFailed());
        // Each web page is headed by its channel's name.
        for (int tag :
             {ViewController::TagProfessional, ViewController::TagLocalInfo, ViewController::TagClassifieds}) {
            openAndReturn(tag, [](platform::Screen* s) {
                auto* web = qobject_cast<HomeInfoVC*>(s);
                // A web channel is done when its page has loaded and contains the screen's title.
                return web && !web->mywebview()->isLoading() && web->mywebview()->plainText().contains(s->title());
            });
            QVERIFY(!QTest::currentTestFailed());
        }
        // The classifieds page's categories open as the app's list, filled from the classifieds server.
        m_home->buttonPressed(ViewController::TagClassifieds);
        auto* channel = qobject_cast<HomeInfoVC*>(m_stack->topViewController());
        QVERIFY(channel);
        QTRY_VERIFY(channel->mywebview()->plainText().contains(QStringLiteral("房屋出租")));
        Q_EMIT channel->mywebview()->browser()->anchorClicked(QUrl(QStringLiteral("/wap/list.php?catid=1")));
        // The list is expected on top right after the signal, with no wait.
        auto* category = qobject_cast<CategoryListVC*>(m_stack->topViewController());
        QVERIFY(category);
        QCOMPARE(category->title(), QStringLiteral("房屋出租"));
        // Polled until the list, filled from the classifieds server (here the sample portal), has
        // items.
        QTRY_VERIFY(!category->mainlist().isEmpty());
        m_stack->popToRoot(false);
        // No failure on the way (the deal list's tips banner may still be up).
        for (platform::NotificationBanner* banner : platform::NotificationBanner::all())
            QVERIFY2(banner->type() != platform::NotificationBanner::Type::Error, qPrintable(banner->title()));
    }
};

// Creates the application and runs each private slot as a test, with init and cleanup around it.
QTEST_MAIN(TestHomePages)
#include "tst_home_pages.moc"
