// The thread reader in its forum and news variants: every "readpid" load with its path, form, checks,
// texts and footer; the three thread header builds; the sample portal's threads.

#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>

#include "FakePortal.h"
#include "LayoutCheck.h"
#include "Replies.h"
#include "SamplePortal.h"
#include "ScreenFixture.h"
#include "UiHelpers.h"
#include "app/forum/ThreadDetailCell.h"
#include "app/forum/ThreadDetailVC.h"
#include "app/forum/ThreadHeader.h"
#include "app/forum/ThreadReader.h"
#include "app/news/NewsDetailVC.h"
#include "app/user/MyVC.h"
#include "core/Config.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/NavigationBar.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/PhotoBrowser.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/Window.h"
#include "platform/services/Base64.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/TextMeasurer.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/ImageView.h"
#include "platform/views/Labels.h"
#include "platform/views/PullToRefresh.h"
#include "platform/views/TableView.h"

using Layout = ThreadHeader::Layout;
using Load = ThreadReader::Load;
using platform::UserDefaults;

namespace {

// Tests ThreadReader through its two subclasses, ThreadDetailVC for the forum and NewsDetailVC for
// news, pushed onto the ScreenFixture's stack and fed by FakePortal replies registered under this
// key. trigger starts each kind of ThreadReader::Load the way its caller does. The tests then
// check the recorded request, the rows of threadtable, the header, the HUD and the banner.
// ThreadHeader is also built directly with ThreadHeader::build, to check the geometry and text
// rules of its three layouts, and setRandomSource fixes the colour of the news title box. Both
// init and cleanup reset the random source, so a source set by one test never reaches the next.
const QString kReadpid = QStringLiteral("plugin:readpid");

// A message as the portal sends it: Base64 of the UTF-8 text.
FakePortal::Reply pageReply(const QJsonArray& posts, int pagecount) {
    return FakePortal::Reply::json(replies::readerPage(posts, pagecount));
}

// Gives the height of text wrapped at 280 points. The header tests compare the title and body
// label heights with it, so the header must wrap them at that width.
int measure(const QString& text, const QFont& font) {
    return platform::TextMeasurer::heightForText(text, font, 280);
}

// Chops every trailing slash so that appending "/data/..." never produces a double slash. The
// avatar and picture URLs checks build their expected values from this.
QString forumBase() {
    QString base = Config::instance().forumBaseUrl.toString();
    while (base.endsWith('/'))
        base.chop(1);
    return base;
}

// Notes "paint" in `order` at the first paint of a table that shows at least `rows` rows.
class FirstPaintWith : public QObject {
public:
    // Keeps a reference to order, so the list must outlive the filter. logLineFollowsThePaint uses
    // a static list, which its message handler can also reach.
    FirstPaintWith(QStringList& order, int rows)
        : m_order(order)
        , m_rows(rows) {}
    // m_table is a QPointer, so after the table is deleted it compares unequal to any watched
    // object and nothing more is recorded.
    void watch(platform::TableView* table) {
        m_table = table;
        table->installEventFilter(this);
    }

protected:
    // Only the first paint after the table has reached m_rows rows is noted, so paints from before
    // the page joined do not count. Returning false lets the paint go ahead.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_table && event->type() == QEvent::Paint && !m_seen && m_table->numberOfRows(0) >= m_rows) {
            m_seen = true;
            m_order.append(QStringLiteral("paint"));
        }
        return false;
    }

private:
    QStringList& m_order;
    int m_rows;
    QPointer<platform::TableView> m_table;
    bool m_seen = false;
};

} // namespace

// ScreenFixture supplies the stack, portal and window used here, along with setUp and tearDown.
class TestReader : public QObject, public ScreenFixture {
    Q_OBJECT

private:
    // A QPointer, so it turns null when the last opened reader is destroyed; readerGoneBeforeReply
    // relies on this.
    QPointer<ThreadReader> m_reader;

    // The first load is started by opening itself, which is why trigger does nothing for
    // Load::First. fid is always "2", and every tid request below expects the tid given here.
    ThreadReader* open(ReaderVariant variant, const QString& tid) {
        ThreadReader* reader = variant == ReaderVariant::Forum ? static_cast<ThreadReader*>(new ThreadDetailVC)
                                                               : static_cast<ThreadReader*>(new NewsDetailVC);
        // A null tid skips setTid altogether, which is how the "missing" rows of
        // unusableTidOnFirstLoad are built from an empty string.
        if (!tid.isNull())
            reader->setTid(tid);
        reader->setFid(QStringLiteral("2"));
        reader->setTitle(QStringLiteral("一个主题"));
        m_stack->push(reader, false);
        m_reader = reader;
        return reader;
    }

    // Opens a reader on a first page of `count` posts and waits for its header.
    ThreadReader* openLoaded(ReaderVariant variant, int count = 5, int pagecount = 3) {
        m_portal->reply(kReadpid, pageReply(replies::posts(1, count), pagecount));
        ThreadReader* reader = open(variant, QStringLiteral("77"));
        if (!testwait::until([reader] { return reader->header() != nullptr; }))
            return nullptr;
        m_portal->clear();
        return reader;
    }

    // Counts section 0 only. The header is not a row, so posts().size() - 1 rows are expected.
    static int rows(ThreadReader* reader) { return reader->threadtable()->numberOfRows(0); }

    // posts() still holds the header post at index 0, so index n is the nth reply. Ids here are
    // 500 plus the post number: post 6 is "506" and post 301 is "801".
    static QString listId(ThreadReader* reader, int index) { return reader->posts().at(index).id; }

    // Returns an empty string while no banner is up, so QTRY_COMPARE keeps polling until one
    // appears.
    static QString bannerMessage() {
        platform::NotificationBanner* banner = uitest::currentBanner();
        return banner ? banner->message() : QString();
    }

    // Starts a load the way its caller does.
    void trigger(ThreadReader* reader, Load load) {
        switch (load) {
        case Load::First:
            break;
        case Load::NextPage:
            reader->updateTableRows();
            break;
        case Load::PageJump:
            reader->setPage(3);
            reader->getThreadinfo();
            break;
        case Load::Reload:
            // Reload needs the registration first; the notification is then what starts the load.
            reader->setPage(3);
            reader->registerForUpdates();
            platform::NotificationCenter::defaultCenter().post(ThreadReader::kUpdateNotification);
            break;
        case Load::AfterReply:
            reader->setPage(4);
            // The argument 0 is the only one these tests pass. After reply, the load asks for the
            // page set just before it.
            reader->updateThreadinfo(0);
            break;
        case Load::Refresh:
            reader->refreshControl()->beginRefreshing();
            break;
        }
    }

    // The form checks expect exactly these values: uid "8" and token "tok8".
    static void logIn() {
        UserDefaults::standard().setString(QStringLiteral("userid"), QStringLiteral("8"));
        UserDefaults::standard().setString(QStringLiteral("token"), QStringLiteral("tok8"));
        UserDefaults::standard().setString(QStringLiteral("username"), QStringLiteral("读者"));
    }

private Q_SLOTS:
    void init() {
        // An empty function is passed so each test starts with no random source of its own.
        ThreadHeader::setRandomSource({});
        setUp(titledScreen(QStringLiteral("论坛")));
        // Set after setUp so the form checks can expect "test-app-key" as appkey.
        Config::instance().appKey = QStringLiteral("test-app-key");
    }

    void cleanup() {
        tearDown();
        ThreadHeader::setRandomSource({});
    }

    // ---- loads: path, form, checks

    void formAndPath_data() {
        // In these rows, only the logged-in forum first load adds token and uid to the three
        // client fields. The other forum loads send the client fields even when logged in, and
        // news loads send no form at all.
        QTest::addColumn<ReaderVariant>("variant");
        QTest::addColumn<Load>("load");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("nextpage");
        QTest::addColumn<QStringList>("fields");

        const QStringList client{"appkey", "nowos", "nowversion"};
        const QStringList withLogin{"appkey", "nowos", "nowversion", "token", "uid"};
        const auto forum = ReaderVariant::Forum;
        const auto news = ReaderVariant::News;
        QTest::newRow("forum first, logged in") << forum << Load::First << true << "1" << false << withLogin;
        QTest::newRow("forum first, logged out") << forum << Load::First << false << "1" << false << client;
        QTest::newRow("forum next page") << forum << Load::NextPage << true << "2" << true << client;
        QTest::newRow("forum page jump") << forum << Load::PageJump << true << "3" << false << client;
        // The forum reload keeps the page set before it, 3, while the news reload asks page 1.
        QTest::newRow("forum reload keeps the page") << forum << Load::Reload << true << "3" << false << client;
        QTest::newRow("forum after reply") << forum << Load::AfterReply << true << "4" << false << client;
        QTest::newRow("forum pull-to-refresh") << forum << Load::Refresh << true << "1" << false << client;
        QTest::newRow("news first") << news << Load::First << true << "1" << false << QStringList();
        QTest::newRow("news next page") << news << Load::NextPage << true << "2" << true << QStringList();
        QTest::newRow("news page jump") << news << Load::PageJump << true << "3" << false << QStringList();
        QTest::newRow("news reload from page 1") << news << Load::Reload << true << "1" << false << QStringList();
        QTest::newRow("news after reply") << news << Load::AfterReply << true << "4" << false << QStringList();
        QTest::newRow("news pull-to-refresh") << news << Load::Refresh << true << "1" << false << QStringList();
    }

    // Five pages are loaded so that page 2, 3 and 4 are all inside the thread's range.
    void formAndPath() {
        QFETCH(ReaderVariant, variant);
        QFETCH(Load, load);
        QFETCH(bool, loggedIn);
        QFETCH(QString, page);
        QFETCH(bool, nextpage);
        QFETCH(QStringList, fields);

        if (loggedIn)
            logIn();
        ThreadReader* reader = openLoaded(variant, 5, 5);
        QVERIFY(reader);
        // The first reader's own first load was cleared by openLoaded. A second reader is
        // therefore opened on a reset portal with a new reply, and its first load is the one
        // recorded.
        if (load == Load::First) {
            m_portal->reset();
            m_portal->reply(kReadpid, pageReply(replies::posts(1, 5), 5));
            reader = open(variant, QStringLiteral("77"));
        } else {
            trigger(reader, load);
        }
        QTRY_COMPARE(m_portal->count(kReadpid), 1);

        const FakePortal::Recorded request = m_portal->last(kReadpid);
        QCOMPARE(request.method, QStringLiteral("POST"));
        QCOMPARE(request.path, QStringLiteral("/plugin.php"));
        QCOMPARE(request.query.queryItemValue("id"), QStringLiteral("iphone:user"));
        QCOMPARE(request.query.queryItemValue("tid"), QStringLiteral("77"));
        QCOMPARE(request.query.queryItemValue("page"), page);
        // nextpage appears only on a next-page load, with the value "1".
        QCOMPARE(request.query.hasQueryItem("nextpage"), nextpage);
        if (nextpage)
            QCOMPARE(request.query.queryItemValue("nextpage"), QStringLiteral("1"));
        QCOMPARE(request.formMap.keys(), fields);
        if (fields.contains("uid")) {
            QCOMPARE(request.formMap.value("uid"), QStringLiteral("8"));
            QCOMPARE(request.formMap.value("token"), QStringLiteral("tok8"));
        }
        // A news request must have no form body at all, not merely an empty map.
        if (!fields.isEmpty()) {
            QCOMPARE(request.formMap.value("appkey"), QStringLiteral("test-app-key"));
            QCOMPARE(request.formMap.value("nowos"), QStringLiteral("iOS"));
            QCOMPARE(request.formMap.value("nowversion"), QStringLiteral("1.4"));
        } else {
            QVERIFY(request.rawForm.isEmpty());
        }
    }

    // A space, & and # in the tid must come through as one decoded tid value. They must not break
    // off a second page item or a fragment, so page has exactly one value, "1".
    void queryValuesAreEscaped() {
        m_portal->reply(kReadpid, pageReply(replies::posts(1, 2), 1));
        open(ReaderVariant::Forum, QStringLiteral("12 &page=9#x"));
        QTRY_COMPARE(m_portal->count(kReadpid), 1);
        const FakePortal::Recorded request = m_portal->last(kReadpid);
        QCOMPARE(request.query.queryItemValue("tid", QUrl::FullyDecoded), QStringLiteral("12 &page=9#x"));
        QCOMPARE(request.query.allQueryItemValues("page"), QStringList{"1"});
    }

    void unusableTidOnFirstLoad_data() {
        QTest::addColumn<ReaderVariant>("variant");
        QTest::addColumn<QString>("tid");
        QTest::addColumn<QString>("text");
        const QString forumText = QStringLiteral("参数错误");
        const QString newsText = QStringLiteral("参数错误00");
        for (const char* tid : {"", "0", "-1", "abc"}) {
            // Checking *tid looks at the first character, so "" becomes a null QString and the row
            // is named "missing".
            const QString value = *tid ? QString::fromLatin1(tid) : QString();
            const QByteArray name = *tid ? QByteArray(tid) : QByteArray("missing");
            QTest::newRow(QByteArray("forum " + name).constData()) << ReaderVariant::Forum << value << forumText;
            QTest::newRow(QByteArray("news " + name).constData()) << ReaderVariant::News << value << newsText;
        }
    }

    // Everything is checked right after open with no waiting. The refusal therefore happens while
    // the reader is pushed: the alert has no title and one button, no request is sent, no data
    // source is set and no HUD is shown.
    void unusableTidOnFirstLoad() {
        QFETCH(ReaderVariant, variant);
        QFETCH(QString, tid);
        QFETCH(QString, text);

        ThreadReader* reader = open(variant, tid);
        platform::AlertView* alert = uitest::currentAlert();
        QVERIFY(alert);
        QCOMPARE(alert->message(), text);
        QVERIFY(alert->title().isEmpty());
        QCOMPARE(alert->buttonTitles(), QStringList{"确定"});
        QCOMPARE(m_portal->requests().size(), 0);
        QVERIFY(!reader->threadtable()->dataSource());
        QCOMPARE(rows(reader), 0);
        QVERIFY(!platform::ProgressHud::isShown());
    }

    void unusableTidOnLaterLoads_data() {
        QTest::addColumn<ReaderVariant>("variant");
        QTest::addColumn<Load>("load");
        QTest::addColumn<QString>("text");
        const QString plain = QStringLiteral("参数错误");
        for (Load load : {Load::NextPage, Load::PageJump, Load::Reload, Load::AfterReply, Load::Refresh}) {
            // Rows are named by the load's integer value. News gives the first-load text only for
            // Reload; every other later load gives the plain text.
            const QByteArray name = QByteArray::number(int(load));
            QTest::newRow(QByteArray("forum load " + name).constData()) << ReaderVariant::Forum << load << plain;
            QTest::newRow(QByteArray("news load " + name).constData())
                << ReaderVariant::News << load << (load == Load::Reload ? QStringLiteral("参数错误00") : plain);
        }
    }

    // Once the reader has loaded, the tid becomes "abc". Every later load must be refused before
    // any request, keep the 4 rows, and bring a started pull back to Normal.
    void unusableTidOnLaterLoads() {
        QFETCH(ReaderVariant, variant);
        QFETCH(Load, load);
        QFETCH(QString, text);

        ThreadReader* reader = openLoaded(variant);
        QVERIFY(reader);
        reader->setTid(QStringLiteral("abc"));
        trigger(reader, load);
        QVERIFY(uitest::currentAlert());
        QCOMPARE(uitest::currentAlert()->message(), text);
        QCOMPARE(m_portal->requests().size(), 0);
        QCOMPARE(rows(reader), 4);
        // The pull-to-refresh control does not stay spinning.
        QTRY_COMPARE(reader->refreshControl()->state(), platform::PullToRefresh::State::Normal);
    }

    // ---- one reader through its loads

    void pagingSequence() {
        // 5 posts over 3 pages: 1 header and 4 rows on page 1. postpid and postcont come from the
        // first post.
        ThreadReader* reader = openLoaded(ReaderVariant::Forum, 5, 3);
        QVERIFY(reader);
        QCOMPARE(rows(reader), 4);
        QCOMPARE(reader->page(), 1);
        QCOMPARE(reader->postpid(), QStringLiteral("501"));
        QCOMPARE(reader->postcont(), QStringLiteral("第1楼的内容"));
        QPointer<ThreadHeader> header = reader->header();
        QCOMPARE(header->threadtitle()->text(), QStringLiteral("主题标题"));
        QVERIFY(!platform::ProgressHud::isShown());

        // "查看更多": page 2 appended.
        auto* more = qobject_cast<QAbstractButton*>(uitest::findByName(reader->threadtable(), "loadMoreButton"));
        QVERIFY(more);
        // Three more posts on page 2 make 4 + 3 = 7 rows. The header object stays the same.
        m_portal->reply(kReadpid, pageReply(replies::posts(6, 3), 3));
        more->click();
        QTRY_COMPARE(rows(reader), 7);
        QCOMPARE(m_portal->last(kReadpid).query.queryItemValue("page"), QStringLiteral("2"));
        QCOMPARE(listId(reader, 5), QStringLiteral("506"));
        QCOMPARE(reader->header(), header.data());

        // An empty page keeps the rows and warns; the next tap asks for it again.
        m_portal->reply(kReadpid, pageReply(QJsonArray(), 3));
        more->click();
        QTRY_COMPARE(bannerMessage(), QStringLiteral("无法获取内容!可能已到最后一页或网络无法连接,请关闭或重试"));
        QCOMPARE(uitest::currentBanner()->title(), QStringLiteral("友情提示"));
        QCOMPARE(rows(reader), 7);
        QCOMPARE(m_portal->last(kReadpid).query.queryItemValue("page"), QStringLiteral("3"));
        QCOMPARE(reader->page(), 2);
        QVERIFY(!platform::ProgressHud::isShown());
        uitest::currentBanner()->close();

        // The page jump replaces the replies and keeps the header.
        QJsonArray jumped{replies::post(1).set("title", QStringLiteral("第二页的主题"))};
        for (const QJsonValue& post : replies::posts(11, 2))
            jumped.append(post);
        m_portal->reply(kReadpid, pageReply(jumped, 6));
        reader->setPage(2);
        reader->getThreadinfo();
        QTRY_COMPARE(rows(reader), 2);
        QCOMPARE(listId(reader, 1), QStringLiteral("511"));
        QCOMPARE(reader->header(), header.data());
        QCOMPARE(header->threadtitle()->text(), QStringLiteral("主题标题"));
        QCOMPARE(reader->pagecount(), 6);

        // The pull goes back to page 1 with the same header.
        m_portal->reply(kReadpid, pageReply(replies::posts(1, 6), 3));
        reader->refreshControl()->beginRefreshing();
        QTRY_COMPARE(rows(reader), 5);
        QCOMPARE(m_portal->last(kReadpid).query.queryItemValue("page"), QStringLiteral("1"));
        QCOMPARE(reader->page(), 1);
        QCOMPARE(reader->header(), header.data());
        QTRY_COMPARE(reader->refreshControl()->state(), platform::PullToRefresh::State::Normal);
        QVERIFY(!platform::ProgressHud::isShown());
    }

    void updateinfoReloadsOnce_data() {
        QTest::addColumn<ReaderVariant>("variant");
        QTest::addColumn<QString>("page");
        QTest::addColumn<Layout>("layout");
        // The forum reload asks the page that was set (3) and news asks page 1. In both, the
        // rebuilt header takes the layout of its variant.
        QTest::newRow("forum keeps its page") << ReaderVariant::Forum << "3" << Layout::Forum;
        QTest::newRow("news starts at page 1") << ReaderVariant::News << "1" << Layout::News;
    }

    // Unlike a page jump, the reload takes the new first post's title into the header. The reader
    // stops listening after one notice, so a second notice sends nothing and only the next-page
    // request brings the count to 2.
    void updateinfoReloadsOnce() {
        QFETCH(ReaderVariant, variant);
        QFETCH(QString, page);
        QFETCH(Layout, layout);

        ThreadReader* reader = openLoaded(variant, 5, 4);
        QVERIFY(reader);
        QJsonArray reloaded{replies::post(1).set("title", QStringLiteral("重新载入的主题"))};
        reloaded.append(replies::post(21));
        m_portal->reply(kReadpid, pageReply(reloaded, 4));
        reader->setPage(3);
        reader->registerForUpdates();
        QVERIFY(reader->isRegisteredForUpdates());
        platform::NotificationCenter::defaultCenter().post(ThreadReader::kUpdateNotification);
        QTRY_COMPARE(reader->header()->threadtitle()->text(), QStringLiteral("重新载入的主题"));
        QCOMPARE(m_portal->count(kReadpid), 1);
        QCOMPARE(m_portal->last(kReadpid).query.queryItemValue("page"), page);
        QCOMPARE(reader->header()->layout(), layout);
        QCOMPARE(rows(reader), 1);
        QVERIFY(!reader->isRegisteredForUpdates());

        // A second notice finds nobody listening: only the next page below goes out.
        platform::NotificationCenter::defaultCenter().post(ThreadReader::kUpdateNotification);
        reader->updateTableRows();
        QTRY_COMPARE(m_portal->count(kReadpid), 2);
        QVERIFY(m_portal->last(kReadpid).query.hasQueryItem("nextpage"));
    }

    void afterReplyRebuildsHeader_data() {
        QTest::addColumn<ReaderVariant>("variant");
        QTest::newRow("forum") << ReaderVariant::Forum;
        QTest::newRow("news") << ReaderVariant::News;
    }

    void afterReplyRebuildsHeader() {
        QFETCH(ReaderVariant, variant);

        // Opened with 4 pages, so setPage(pagecount()) asks for page 4.
        m_portal->reply(kReadpid, pageReply(replies::posts(1, 5), 4));
        ThreadReader* reader = open(variant, QStringLiteral("77"));
        QTRY_VERIFY(reader->header());
        const QString postcont = reader->postcont();

        // The last page starts with a post given id 999, an img and an images list, and a body
        // with percent escapes and an attach tag; 12 more posts follow. All 13 are taken as rows,
        // so the header post is among them.
        QJsonArray lastPage{
            replies::post(1).set("img", QStringLiteral("data/a.jpg")).set("images", QJsonArray{"data/a.jpg"})};
        QJsonObject first = lastPage[0].toObject();
        first.insert("id", "999");
        first.insert("message", replies::base64(QStringLiteral("回复后%E4%BD%A0[attach]7[/attach]")));
        lastPage[0] = first;
        for (const QJsonValue& post : replies::posts(31, 12))
            lastPage.append(post);
        m_portal->reply(kReadpid, pageReply(lastPage, 9));
        reader->setPage(reader->pagecount());
        reader->updateThreadinfo(0);
        QTRY_COMPARE(rows(reader), 12);
        QCOMPARE(m_portal->last(kReadpid).query.queryItemValue("page"), QStringLiteral("4"));

        ThreadHeader* header = reader->header();
        // After a reply the header is always Rebuilt. It has the author bar and avatar but no
        // title box, author button or picture button, even with a picture, and its picture falls
        // back to the avatar placeholder.
        QCOMPARE(header->layout(), Layout::Rebuilt);
        QVERIFY(header->headbar());
        QVERIFY(header->avtar());
        QVERIFY(!header->titleBox());
        QVERIFY(!header->authorButton());
        QVERIFY(!header->pictureButton());
        QCOMPARE(header->homepic()->placeholder(), platform::ImageView::imageNamed("noavatar72.png"));
        // The Rebuilt body percent-decodes the escapes and keeps the attach tag.
        QCOMPARE(header->threadcont()->text(), QStringLiteral("回复后你[attach]7[/attach]"));
        // The wrapped body keeps its layout from paint to paint.
        auto* body = qobject_cast<platform::PreparedTextLabel*>(header->threadcont());
        QVERIFY(body);
        // grab paints the label off screen. The second paint must reuse the first layout, so
        // layoutCount stays at 1.
        body->grab();
        const int laidOut = body->layoutCount();
        QCOMPARE(laidOut, 1);
        body->grab();
        QCOMPARE(body->layoutCount(), laidOut);
        // The page info, first post id and body of the load before stay.
        QCOMPARE(reader->pagecount(), 4);
        QCOMPARE(reader->postpid(), QStringLiteral("501"));
        QCOMPARE(reader->postcont(), postcont);
        // The last row ends at the bottom of the table.
        platform::TableView* table = reader->threadtable();
        const QRectF last = table->rectForRow({0, 11});
        // The table is scrolled so the bottom of row 11 meets the bottom of the table.
        QTRY_COMPARE(last.bottom() - table->contentOffset(), qreal(table->height()));
        QVERIFY(!platform::ProgressHud::isShown());
    }

    void longPagesJoinTheTableInOneStep() {
        // Every turn of the event loop the rows match the posts, and a page joins the table whole.
        QList<int> seen;
        // A 0 ms timer fires on every turn of the event loop, so each turn checks that the rows
        // match the posts. seen keeps each distinct row count, so any count in between would show
        // up in the final list.
        QTimer watch;
        watch.setInterval(0);
        ThreadReader* reader = nullptr;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (reader && reader->threadtable()->dataSource()) {
                const int shown = rows(reader);
                // qMax keeps the expected count at 0 before any posts exist, instead of -1.
                QCOMPARE(shown, qMax(0, int(reader->posts().size()) - 1));
                if (seen.isEmpty() || seen.last() != shown)
                    seen.append(shown);
            }
        });
        watch.start();
        // 151 posts: 1 header and 150 rows.
        m_portal->reply(kReadpid, pageReply(replies::posts(1, 151), 3));
        reader = open(ReaderVariant::Forum, QStringLiteral("77"));
        QTRY_COMPARE(rows(reader), 150);
        platform::TableView* table = reader->threadtable();
        // Scrolls to row 40 and keeps the cells on screen and their layout counts, to compare
        // after the append.
        table->setContentOffset(table->rectForRow({0, 40}).top());
        const QList<platform::TableViewCell*> onScreen = table->visibleCells();
        QVERIFY(!onScreen.isEmpty());
        QList<int> layouts;
        for (platform::TableViewCell* cell : onScreen) {
            auto* text =
                qobject_cast<platform::PreparedTextLabel*>(qobject_cast<ThreadDetailCell*>(cell)->repostcont());
            QVERIFY(text);
            text->grab(); // painted once: laid out
            layouts.append(text->layoutCount());
        }

        // 150 more posts take the total to 301. Index 300 is post 301 with id "801". The visible
        // cells must be the same objects, with layout counts unchanged, so appending neither
        // recreated nor laid out those rows again.
        m_portal->reply(kReadpid, pageReply(replies::posts(152, 150), 3));
        reader->updateTableRows();
        QTRY_COMPARE(rows(reader), 300);
        QCOMPARE(listId(reader, 300), QStringLiteral("801"));
        // The rows on screen kept their cells and their laid-out text.
        QCOMPARE(table->visibleCells(), onScreen);
        for (qsizetype i = 0; i < onScreen.size(); ++i) {
            auto* text = qobject_cast<platform::PreparedTextLabel*>(
                qobject_cast<ThreadDetailCell*>(onScreen.at(i))->repostcont());
            text->grab();
            QCOMPARE(text->layoutCount(), layouts.at(i));
        }

        // After a reply the table ends on the last of all the rows.
        m_portal->reply(kReadpid, pageReply(replies::posts(1, 131), 3));
        reader->updateThreadinfo(0);
        QTRY_COMPARE(rows(reader), 130);
        QTRY_COMPARE(table->rectForRow({0, 129}).bottom() - table->contentOffset(), qreal(table->height()));
        watch.stop();
        QCOMPARE(seen, (QList<int>{150, 300, 130}));
    }

    // The reply's rows are painted before its log line is written: the line never stands between a reply and
    // the screen.
    void logLineFollowsThePaint_data() {
        QTest::addColumn<bool>("nextPage");
        QTest::newRow("first page") << false;
        QTest::newRow("next page") << true;
    }

    void logLineFollowsThePaint() {
        QFETCH(bool, nextPage);
        // This test's replies alone, by their first post's author: a reply an earlier test left on its way is
        // not one.
        static QStringList order;
        order.clear();
        // The handler is a lambda without captures, so it can convert to a QtMessageHandler; that
        // is why order is static. Only "return json:" messages carrying this test's marker author
        // count.
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&,
                                                                    const QString& message) {
            if (message.startsWith(QLatin1String("return json:")) && message.contains(QLatin1String("paint-then-log")))
                order.append(QStringLiteral("log"));
        });
        // The guard puts back the previous handler even when a failed QCOMPARE returns early.
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
        const auto page = [](int from, int count) {
            QJsonArray posts = replies::posts(from, count);
            QJsonObject first = posts.at(0).toObject();
            first.insert("author", "paint-then-log");
            posts.replace(0, first);
            return pageReply(posts, 3);
        };
        ThreadReader* reader = nullptr;
        if (nextPage) {
            // For the next-page row, the first page's own log line is waited for and then cleared.
            // Only the second page's line then competes with its paint.
            m_portal->reply(kReadpid, page(1, 41));
            reader = open(ReaderVariant::Forum, QStringLiteral("77"));
            QTRY_VERIFY(reader->header());
            // The first page's own line.
            QTRY_VERIFY(order.contains(QStringLiteral("log")));
            order.clear();
        }
        // The first page of 41 posts gives 40 rows, and the 40 posts of the next page make 80.
        // Counting only from those totals makes the recorded paint one that shows the new page.
        FirstPaintWith paints(order, nextPage ? 80 : 40);
        if (nextPage) {
            m_portal->reply(kReadpid, page(42, 40));
            paints.watch(reader->threadtable());
            reader->updateTableRows();
        } else {
            m_portal->reply(kReadpid, page(1, 41));
            reader = open(ReaderVariant::Forum, QStringLiteral("77"));
            paints.watch(reader->threadtable());
        }
        QTRY_VERIFY(order.contains(QStringLiteral("log")) && order.contains(QStringLiteral("paint")));
        // The first two entries must be the paint and then the log line. A log line before the
        // paint fails the test.
        QCOMPARE(order.mid(0, 2), (QStringList{QStringLiteral("paint"), QStringLiteral("log")}));
    }

    void footerFollowsPagecount_data() {
        QTest::addColumn<int>("pagecount");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("button");
        // With a pagecount of 0 or 1 the footer is 40 high with no button. From 2 pages up it is
        // 100 high and has a 320x60 "查看更多" button at its top.
        QTest::newRow("one page") << 1 << 40 << false;
        QTest::newRow("no page info") << 0 << 40 << false;
        QTest::newRow("two pages") << 2 << 100 << true;
        QTest::newRow("many pages") << 12 << 100 << true;
    }

    void footerFollowsPagecount() {
        QFETCH(int, pagecount);
        QFETCH(int, height);
        QFETCH(bool, button);

        ThreadReader* reader = openLoaded(ReaderVariant::Forum, 3, pagecount);
        QVERIFY(reader);
        QWidget* footer = reader->threadtable()->tableFooterView();
        QVERIFY(footer);
        QCOMPARE(footer->height(), height);
        auto* more = qobject_cast<QAbstractButton*>(uitest::findByName(footer, "loadMoreButton"));
        QCOMPARE(more != nullptr, button);
        if (more) {
            QCOMPARE(more->text(), QStringLiteral("查看更多"));
            QCOMPARE(more->geometry(), QRect(0, 0, 320, 60));
        }
    }

    // ---- refusals, failures and empty replies

    void forumFirstLoadTestsStatus_data() {
        QTest::addColumn<ReaderVariant>("variant");
        QTest::addColumn<QJsonValue>("status");
        QTest::addColumn<QString>("hud");
        QTest::addColumn<bool>("header");
        // Forum first loads accept only status 1. Status 0, the string "-1" and a missing status
        // all show msg in the HUD and leave no header, data source, footer or rows. News loads
        // ignore the status.
        QTest::newRow("forum status 0") << ReaderVariant::Forum << QJsonValue(0) << "没有权限查看" << false;
        QTest::newRow("forum status -1 as text") << ReaderVariant::Forum << QJsonValue("-1") << "没有权限查看" << false;
        QTest::newRow("forum status missing") << ReaderVariant::Forum << QJsonValue() << "没有权限查看" << false;
        QTest::newRow("forum status 1") << ReaderVariant::Forum << QJsonValue(1) << "" << true;
        QTest::newRow("news does not test it") << ReaderVariant::News << QJsonValue(0) << "" << true;
    }

    void forumFirstLoadTestsStatus() {
        QFETCH(ReaderVariant, variant);
        QFETCH(QJsonValue, status);
        QFETCH(QString, hud);
        QFETCH(bool, header);

        QJsonObject reply{
            {"msg", "没有权限查看"}, {"page", QJsonObject{{"pagecount", 1}}}, {"activities", replies::posts(1, 3)}};
        // A default QJsonValue is Null, so the "missing" row leaves status out of the reply.
        if (!status.isNull())
            reply.insert("status", status);
        m_portal->reply(kReadpid, FakePortal::Reply::json(reply));
        ThreadReader* reader = open(variant, QStringLiteral("77"));
        QTRY_COMPARE(m_portal->count(kReadpid), 1);
        if (header) {
            QTRY_VERIFY(reader->header());
            // 3 posts give 2 rows.
            QCOMPARE(rows(reader), 2);
            return;
        }
        QTRY_COMPARE(uitest::hudText(), hud);
        QVERIFY(!reader->header());
        QVERIFY(!reader->threadtable()->dataSource());
        QVERIFY(!reader->threadtable()->tableFooterView());
        QCOMPARE(rows(reader), 0);
    }

    void failureTexts_data() {
        QTest::addColumn<ReaderVariant>("variant");
        QTest::addColumn<Load>("load");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("hud");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<double>("seconds");

        const QString noData = QStringLiteral("无法获取数据,请检查网络或重试");
        const QString nextPage = QStringLiteral("无法获取内容!可能已到最后一页或网络无法连接,请关闭或重试");
        const QString jump = QStringLiteral("无法获取贴子内容!可能已到最后一页或网络无法连接,请关闭或重试");
        // Every row gets a 500 reply. A non-blank msg replaces the generic HUD text on first,
        // reload and after-reply loads. A msg of only whitespace falls back to the generic text.
        const QByteArray withMsg = R"({"status":0,"msg":"服务器忙"})";
        for (ReaderVariant variant : {ReaderVariant::Forum, ReaderVariant::News}) {
            const QByteArray prefix = variant == ReaderVariant::Forum ? "forum " : "news ";
            // Returns the QTestData& so the row's values can be streamed after the prefixed name.
            const auto v = [&prefix](const char* name) -> QTestData& {
                return QTest::newRow(QByteArray(prefix + name).constData());
            };
            v("first, no body") << variant << Load::First << QByteArray() << noData << "" << 0.0;
            v("first, msg") << variant << Load::First << withMsg << "服务器忙"
                            << "" << 0.0;
            v("first, blank msg") << variant << Load::First << QByteArray(R"({"status":0,"msg":" \n "})") << noData
                                  << "" << 0.0;
            v("reload, no body") << variant << Load::Reload << QByteArray() << noData << "" << 0.0;
            v("reload, msg") << variant << Load::Reload << withMsg << "服务器忙"
                             << "" << 0.0;
            v("after reply, msg") << variant << Load::AfterReply << withMsg << "服务器忙"
                                  << "" << 0.0;
            // Next page and page jump show warning banners, not a HUD, with different texts and
            // durations of 10 s and 8 s.
            v("next page") << variant << Load::NextPage << withMsg << "" << nextPage << 10.0;
            v("page jump") << variant << Load::PageJump << QByteArray() << "" << jump << 8.0;
            // A failed pull shows the generic text even when the body carries a msg.
            v("pull-to-refresh") << variant << Load::Refresh << withMsg << noData << "" << 0.0;
        }
    }

    void failureTexts() {
        QFETCH(ReaderVariant, variant);
        QFETCH(Load, load);
        QFETCH(QByteArray, body);
        QFETCH(QString, hud);
        QFETCH(QString, banner);
        QFETCH(double, seconds);

        // The same failure reply is registered just before the load, whichever load it is.
        const FakePortal::Reply failure = FakePortal::Reply::json(body, 500);
        ThreadReader* reader = nullptr;
        if (load == Load::First) {
            m_portal->reply(kReadpid, failure);
            reader = open(variant, QStringLiteral("77"));
        } else {
            reader = openLoaded(variant, 5, 5);
            QVERIFY(reader);
            m_portal->reply(kReadpid, failure);
            trigger(reader, load);
        }
        QTRY_COMPARE(m_portal->count(kReadpid), 1);
        if (!hud.isEmpty()) {
            QTRY_COMPARE(uitest::hudText(), hud);
            QCOMPARE(platform::ProgressHud::look(), platform::ProgressHud::Look::Error);
        } else {
            QTRY_COMPARE(bannerMessage(), banner);
            QCOMPARE(uitest::currentBanner()->title(), QStringLiteral("友情提示"));
            QCOMPARE(uitest::currentBanner()->type(), platform::NotificationBanner::Type::Warning);
            QCOMPARE(uitest::currentBanner()->duration(), seconds);
            QVERIFY(!platform::ProgressHud::isShown());
        }
        // A failed first load leaves no data source. A later failure keeps the 4 rows and brings
        // the pull control back to Normal.
        if (load == Load::First) {
            QVERIFY(!reader->threadtable()->dataSource());
            return;
        }
        // What was shown stays, and a pull that failed still ends.
        QCOMPARE(rows(reader), 4);
        QTRY_COMPARE(reader->refreshControl()->state(), platform::PullToRefresh::State::Normal);
    }

    // A failed "查看更多" is asked for again by the next one, as in the lists.
    void failedNextPageIsAskedAgain() {
        ThreadReader* reader = openLoaded(ReaderVariant::Forum, 5, 5);
        QVERIFY(reader);
        // With page set to 2, the next page asks for 3. After the 502, page stays at 2 and the
        // retry asks for 3 again; its 2 posts make 6 rows and page becomes 3.
        reader->setPage(2);
        m_portal->reply(kReadpid, FakePortal::Reply::json(QByteArray(), 502));
        reader->updateTableRows();
        QTRY_VERIFY(uitest::currentBanner());
        QCOMPARE(m_portal->last(kReadpid).query.queryItemValue("page"), QStringLiteral("3"));
        QCOMPARE(reader->page(), 2);
        QCOMPARE(rows(reader), 4);
        m_portal->reply(kReadpid, pageReply(replies::posts(21, 2), 5));
        reader->updateTableRows();
        QTRY_COMPARE(rows(reader), 6);
        QCOMPARE(m_portal->last(kReadpid).query.queryItemValue("page"), QStringLiteral("3"));
        QCOMPARE(reader->page(), 3);
    }

    void emptyActivities_data() {
        QTest::addColumn<Load>("load");
        QTest::addColumn<QJsonValue>("activities");
        QTest::addColumn<QString>("hud");
        QTest::addColumn<QString>("banner");
        const QString noData = QStringLiteral("无法获取数据,请检查网络或重试");
        const QString jump = QStringLiteral("无法获取贴子内容!可能已到最后一页或网络无法连接,请关闭或重试");
        const QString more = QStringLiteral("无法获取内容!可能已到最后一页或网络无法连接,请关闭或重试");
        // Undefined marks the "missing" shape, whose key is left out of the body.
        const QList<QPair<QByteArray, QJsonValue>> shapes{
            {"empty", QJsonArray()}, {"missing", QJsonValue(QJsonValue::Undefined)}, {"text", QJsonValue("0")}};
        for (const auto& [name, value] : shapes) {
            const auto row = [&name](const char* load) -> QTestData& {
                return QTest::newRow(QByteArray(load + name).constData());
            };
            row("first, ") << Load::First << value << noData << "";
            row("reload, ") << Load::Reload << value << noData << "";
            row("after reply, ") << Load::AfterReply << value << noData << "";
            row("next page, ") << Load::NextPage << value << "" << more;
            row("page jump, ") << Load::PageJump << value << "" << jump;
            row("pull, ") << Load::Refresh << value << noData << "";
        }
    }

    void emptyActivities() {
        QFETCH(Load, load);
        QFETCH(QJsonValue, activities);
        QFETCH(QString, hud);
        QFETCH(QString, banner);

        // Status 1 and an empty msg, so only the activities can make the load fail. pagecount 7
        // must not be taken over.
        QJsonObject body{{"status", 1}, {"msg", ""}, {"page", QJsonObject{{"pagecount", 7}}}};
        if (!activities.isUndefined())
            body.insert("activities", activities);
        const FakePortal::Reply empty = FakePortal::Reply::json(body);

        // The first-load case opens a news reader, checks the HUD text and stops; later loads use
        // a loaded forum reader.
        if (load == Load::First) {
            m_portal->reply(kReadpid, empty);
            ThreadReader* reader = open(ReaderVariant::News, QStringLiteral("77"));
            QTRY_COMPARE(uitest::hudText(), hud);
            QVERIFY(!reader->header());
            QVERIFY(!reader->threadtable()->dataSource());
            return;
        }
        ThreadReader* reader = openLoaded(ReaderVariant::Forum, 5, 3);
        QVERIFY(reader);
        QPointer<ThreadHeader> header = reader->header();
        m_portal->reply(kReadpid, empty);
        trigger(reader, load);
        QTRY_COMPARE(m_portal->count(kReadpid), 1);
        if (!hud.isEmpty())
            QTRY_COMPARE(uitest::hudText(), hud);
        else
            QTRY_COMPARE(bannerMessage(), banner);
        // The header and the rows stay as they were.
        QCOMPARE(reader->header(), header.data());
        QCOMPARE(rows(reader), 4);
        // The header, the 4 rows, pagecount 3 and postpid stay from the first load.
        QCOMPARE(reader->pagecount(), 3);
        QCOMPARE(reader->postpid(), QStringLiteral("501"));
        QTRY_COMPARE(reader->refreshControl()->state(), platform::PullToRefresh::State::Normal);
    }

    // A body with no thread in it (nothing, one space, a bare text, a list) is a first load that found no
    // data: the reader says so, in both variants.
    void firstLoadWithoutAThread_data() {
        QTest::addColumn<ReaderVariant>("variant");
        QTest::addColumn<QByteArray>("body");
        for (ReaderVariant variant : {ReaderVariant::Forum, ReaderVariant::News}) {
            const QByteArray prefix = variant == ReaderVariant::Forum ? "forum, " : "news, ";
            // None of these bodies is a JSON object: empty, a blank, a string, and lists with and
            // without items.
            QTest::newRow(QByteArray(prefix + "empty").constData()) << variant << QByteArray();
            QTest::newRow(QByteArray(prefix + "one space").constData()) << variant << QByteArray(" ");
            QTest::newRow(QByteArray(prefix + "a text").constData()) << variant << QByteArray("\"帖子\"");
            QTest::newRow(QByteArray(prefix + "a list").constData()) << variant << QByteArray("[1,\"x\"]");
            QTest::newRow(QByteArray(prefix + "an empty list").constData()) << variant << QByteArray("[]");
        }
    }

    void firstLoadWithoutAThread() {
        QFETCH(ReaderVariant, variant);
        QFETCH(QByteArray, body);
        m_portal->reply(kReadpid, FakePortal::Reply::json(body));
        ThreadReader* reader = open(variant, QStringLiteral("77"));
        // look starts as Spinner, so reading Error afterwards means waitForHudText wrote it.
        platform::ProgressHud::Look look = platform::ProgressHud::Look::Spinner;
        QVERIFY(uitest::waitForHudText(QStringLiteral("无法获取数据,请检查网络或重试"), &look));
        QCOMPARE(look, platform::ProgressHud::Look::Error);
        QVERIFY(!reader->header());
        QVERIFY(!reader->threadtable()->dataSource());
    }

    // Elements that are not objects are no posts: they make neither the header nor rows.
    void postsThatAreNotObjectsAreSkipped() {
        const QJsonArray posts = replies::posts(1, 3);
        // 9 elements, of which 3 are objects. The first object, post 1, makes the header, and the
        // next two make 2 rows with ids "502" and "503" at indices 1 and 2.
        const QJsonArray mixed{QStringLiteral("帖子"), 5,    posts.at(0), QJsonValue(), posts.at(1),
                               QJsonArray(),           true, posts.at(2), 2.5};
        m_portal->reply(kReadpid, pageReply(mixed, 2));
        ThreadReader* reader = open(ReaderVariant::Forum, QStringLiteral("77"));
        QTRY_VERIFY(reader->header());
        QCOMPARE(reader->header()->threadtitle()->text(), QStringLiteral("主题标题"));
        QCOMPARE(reader->postpid(), QStringLiteral("501"));
        QTRY_COMPARE(rows(reader), 2);
        QCOMPARE(listId(reader, 1), QStringLiteral("502"));
        QCOMPARE(listId(reader, 2), QStringLiteral("503"));

        // Of the next page's three elements only post 6 is an object, giving 3 rows with "506" at
        // index 3.
        m_portal->reply(kReadpid, pageReply(QJsonArray{QStringLiteral("x"), replies::post(6), 0}, 2));
        reader->updateTableRows();
        QTRY_COMPARE(rows(reader), 3);
        QCOMPARE(listId(reader, 3), QStringLiteral("506"));
    }

    void olderReplyCannotOverwriteNewerList() {
        ThreadReader* reader = openLoaded(ReaderVariant::Forum, 5, 5);
        QVERIFY(reader);
        // A slow next page, overtaken by a pull-to-refresh; then a later next page that answers after it.
        m_portal->reply(kReadpid, {pageReply(replies::posts(6, 3), 5).held(), pageReply(replies::posts(1, 3), 5),
                                   pageReply(replies::posts(11, 1), 5).held()});
        reader->updateTableRows();
        QTRY_COMPARE(m_portal->heldCount(kReadpid), 1);
        // The pull overtakes the held page and leaves 2 rows. The following next page is held too,
        // so two requests are out.
        reader->refreshControl()->beginRefreshing();
        QTRY_COMPARE(rows(reader), 2);
        reader->updateTableRows();
        QTRY_COMPARE(m_portal->heldCount(kReadpid), 2);

        // The slow page arrives while the later one is still out, and is dropped.
        QVERIFY(m_portal->release(kReadpid));
        QVERIFY(m_portal->settle());
        QCOMPARE(rows(reader), 2);
        QVERIFY(m_portal->release(kReadpid));
        QTRY_COMPARE(rows(reader), 3);
        QVERIFY(m_portal->settle());
        // The slow page never joined the refreshed list.
        QCOMPARE(rows(reader), 3);
        QCOMPARE(listId(reader, 2), QStringLiteral("503"));
        QCOMPARE(listId(reader, 3), QStringLiteral("511"));
    }

    // A reply of an older load that lands while the new list is still being measured changes nothing: the new
    // list is measured to its end and every row ends at its exact height.
    void staleReplyDuringMeasuringLeavesTheNewListAlone() {
        ThreadReader* reader = openLoaded(ReaderVariant::Forum, 5, 5);
        QVERIFY(reader);
        // A held next page of 150 posts is overtaken by a refresh of 150 posts, which gives 149
        // rows to measure.
        m_portal->reply(kReadpid, {pageReply(replies::posts(6, 150), 5).held(), pageReply(replies::posts(1, 150), 5)});
        reader->updateTableRows();
        QTRY_COMPARE(m_portal->heldCount(kReadpid), 1);
        reader->refreshControl()->beginRefreshing();
        QTRY_COMPARE(rows(reader), 149);
        // The stale reply is let in while rows may still be unmeasured. The test then waits for
        // unmeasuredCount to reach 0.
        QVERIFY(m_portal->release(kReadpid));
        QVERIFY(m_portal->settle());
        QTRY_COMPARE(reader->rows()->unmeasuredCount(), 0);
        QCOMPARE(rows(reader), 149);
        QCOMPARE(listId(reader, 149), QStringLiteral("650"));
        platform::TableView* table = reader->threadtable();
        // Row r shows post r + 1. Each row must be exact and equal to ReplyRows::rowHeight of its
        // post, so the stale reply left no height behind. The last id is "650" for post 150.
        for (int r = 0; r < 149; ++r) {
            QVERIFY(reader->rows()->isExact(r));
            QCOMPARE(int(table->rectForRow({0, r}).height()),
                     ReplyRows::rowHeight(reader->posts().at(r + 1), ReaderVariant::Forum));
        }
    }

    // ---- the thread header

    void headerHeights_data() {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<QString>("img");
        QTest::addColumn<int>("fixed");
        QTest::addColumn<int>("picture");
        // The fixed part is 138 for forum and rebuilt and 136 for news. A real img adds 286 for
        // the picture; "0" adds none.
        QTest::newRow("forum") << Layout::Forum << "0" << 138 << 0;
        QTest::newRow("forum with picture") << Layout::Forum << "data/p.jpg" << 138 << 286;
        QTest::newRow("news") << Layout::News << "0" << 136 << 0;
        QTest::newRow("news with picture") << Layout::News << "data/p.jpg" << 136 << 286;
        QTest::newRow("rebuilt") << Layout::Rebuilt << "0" << 138 << 0;
        QTest::newRow("rebuilt with picture") << Layout::Rebuilt << "http://x.example/p.jpg" << 138 << 286;
    }

    void headerHeights() {
        QFETCH(Layout, layout);
        QFETCH(QString, img);
        QFETCH(int, fixed);
        QFETCH(int, picture);

        const QString title = QStringLiteral("一个相当长的主题标题，长到要在两行里才能放得下，看看它怎么换行");
        const QString body =
            QStringLiteral("正文第一段。\n\n正文第二段，也写得长一点，让它在二百八十点的宽度里折成好几行。");
        QJsonObject post = replies::post(1).set("title", title).set("img", img);
        post.insert("message", replies::base64(body));
        std::unique_ptr<ThreadHeader> header(ThreadHeader::build(Post::fromJson(post), layout));

        // News titles use bold 22 and the other layouts use 18. The body is 17 in all three
        // layouts.
        const QFont titleFont = layout == Layout::News ? platform::systemFont(22, true) : platform::systemFont(18);
        const int t = measure(title, titleFont);
        const int b = measure(body, platform::systemFont(17));
        QVERIFY(t > measure(QStringLiteral("一"), titleFont)); // the title wraps
        // The height is title + body + picture + fixed, and the header is 8 taller than its
        // content.
        const int h = t + b + picture + fixed;
        QCOMPARE(header->contentHeight(), h);
        QCOMPARE(header->size(), QSize(320, h + 8));
        QCOMPARE(header->threadtitle()->geometry().height(), t);
        QCOMPARE(header->threadcont()->geometry().height(), b);
        QCOMPARE(header->threadcont()->text(), body);
        QCOMPARE(header->homepic() != nullptr, picture > 0);
        // The body top is 72 + t for forum and rebuilt and t + 70 for news. The picture adds 286
        // to both, giving 358 + t and t + 356.
        const int bodyTop = layout == Layout::News ? (picture ? t + 356 : t + 70) : (picture ? 358 + t : 72 + t);
        QCOMPARE(header->threadcont()->geometry().top(), bodyTop);
        if (picture) {
            const int pictureTop = layout == Layout::News ? t + 66 : 72 + t;
            QCOMPARE(header->homepic()->geometry(), QRect(20, pictureTop, 280, 280));
            QCOMPARE(header->homepic()->contentMode(), platform::ImageView::ContentMode::AspectFit);
        }
        // The counts bar: 16 below the body, ending 3 above the background's end.
        QCOMPARE(header->footerbar()->geometry(), QRect(9, bodyTop + b + 16, 303, 47));
        QCOMPARE(header->footerbar()->geometry().bottom() + 1, h - 3);
        // 88 views and 12 replies are the defaults of replies::post.
        QCOMPARE(header->viewnum()->text(), QStringLiteral("浏览:88"));
        QCOMPARE(header->realpynum()->text(), QStringLiteral("回复:12"));
    }

    // Counts past four digits show whole: the view label widens and the reply icon and label follow it.
    void headerCounts_data() {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<QString>("views");
        QTest::addColumn<QString>("replies");
        QTest::newRow("forum, five digits") << Layout::Forum << "28461"
                                            << "1367";
        QTest::newRow("news, seven digits") << Layout::News << "1234567"
                                            << "99999";
        QTest::newRow("rebuilt, eight digits") << Layout::Rebuilt << "12345678"
                                               << "12345678";
    }

    void headerCounts() {
        QFETCH(Layout, layout);
        QFETCH(QString, views);
        QFETCH(QString, replies);
        QJsonObject post = replies::post(1).set("title", QStringLiteral("周末去滨江公园看银杏"));
        post.insert("views", views);
        post.insert("replies", replies);
        std::unique_ptr<ThreadHeader> header(ThreadHeader::build(Post::fromJson(post), layout));
        // layoutcheck::findings must report nothing. Each count's text must fit its label, sit
        // inside the counts bar, and have the reply label start right of the view label.
        const QStringList faults = layoutcheck::findings(header.get());
        QVERIFY2(faults.isEmpty(), qPrintable(layoutcheck::report(QStringLiteral("thread header"), faults)));
        for (QLabel* count : {header->viewnum(), header->realpynum()}) {
            QVERIFY(count->fontMetrics().horizontalAdvance(count->text()) <= count->contentsRect().width());
            QVERIFY(header->footerbar()->rect().contains(count->geometry()));
        }
        QCOMPARE(header->viewnum()->text(), QStringLiteral("浏览:") + views);
        QVERIFY(header->realpynum()->geometry().left() > header->viewnum()->geometry().right());
    }

    void headerMissingTitleAndBody() {
        QJsonObject post = replies::post(1).drop("title").drop("message");
        std::unique_ptr<ThreadHeader> header(ThreadHeader::build(Post::fromJson(post), Layout::Forum));
        // 138 is the forum fixed part alone, so a missing title and body each add zero height, not
        // one line.
        QCOMPARE(header->contentHeight(), 138);
        QVERIFY(header->threadtitle()->text().isEmpty());
        QVERIFY(header->threadcont()->text().isEmpty());
    }

    void headerBodyRules_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("forum");
        QTest::addColumn<QString>("rebuilt");
        const auto encoded = [](const QString& text) { return replies::base64(text); };
        // Forum and news drop attach tags. With nested tags they drop everything from the outer
        // opening tag to the outer closing tag, leaving "前后".
        QTest::newRow("attachment tag") << encoded("短文[attach]12[/attach]") << "短文"
                                        << "短文[attach]12[/attach]";
        QTest::newRow("nested tag") << encoded("前[attach]3[attach]4[/attach]5[/attach]后") << "前后"
                                    << "前[attach]3[attach]4[/attach]5[/attach]后";
        // Forum and news keep percent escapes as typed; only the Rebuilt layout decodes them.
        QTest::newRow("percent escapes") << encoded("%E4%BD%A0好") << "%E4%BD%A0好"
                                         << "你好";
        QTest::newRow("smiley as its emoji") << encoded("好{:6_350:}") << "好😊"
                                             << "好😊";
        // As codes these wrap over several lines; as faces they take fewer.
        QTest::newRow("row of smileys") << encoded(QStringLiteral("{:6_350:}{:12_696:}{:10_600:}").repeated(4))
                                        << QStringLiteral("😊😆😹").repeated(4) << QStringLiteral("😊😆😹").repeated(4);
        // A message that is not Base64, or whose bytes are not UTF-8, gives an empty body in every
        // layout.
        QTest::newRow("not Base64") << "@@not base64@@"
                                    << ""
                                    << "";
        QTest::newRow("not UTF-8") << QString::fromLatin1(QByteArray("\xff\xfe\xfd").toBase64()) << ""
                                   << "";
    }

    void headerBodyRules() {
        QFETCH(QString, message);
        QFETCH(QString, forum);
        QFETCH(QString, rebuilt);

        QJsonObject post = replies::post(1).set("title", QStringLiteral("标题"));
        post.insert("message", message);
        for (Layout layout : {Layout::Forum, Layout::News, Layout::Rebuilt}) {
            std::unique_ptr<ThreadHeader> header(ThreadHeader::build(Post::fromJson(post), layout));
            // News uses the forum column. In every layout the height is the measured height of the
            // text at 17, and the text format is plain, so no tag is read as markup.
            const QString expected = layout == Layout::Rebuilt ? rebuilt : forum;
            QCOMPARE(header->threadcont()->text(), expected);
            QCOMPARE(header->threadcont()->height(), measure(expected, platform::systemFont(17)));
            QCOMPARE(header->threadcont()->textFormat(), Qt::PlainText);
        }
    }

    void postcontKeepsTags() {
        QJsonArray posts = replies::posts(1, 2);
        QJsonObject first = posts[0].toObject();
        first.insert("message", replies::base64(QStringLiteral("正文%E4[attach]9[/attach]")));
        posts[0] = first;
        m_portal->reply(kReadpid, pageReply(posts, 1));
        ThreadReader* reader = open(ReaderVariant::News, QStringLiteral("5"));
        QTRY_VERIFY(reader->header());
        // postcont keeps the decoded message whole, tag and lone escape included. The news header
        // drops only the tag.
        QCOMPARE(reader->postcont(), QStringLiteral("正文%E4[attach]9[/attach]"));
        QCOMPARE(reader->header()->threadcont()->text(), QStringLiteral("正文%E4"));
    }

    void pictureAddresses_data() {
        QTest::addColumn<QJsonValue>("img");
        QTest::addColumn<QString>("url"); // empty: no picture
        QTest::addColumn<bool>("loads");
        // A relative path is joined to forumBase with a slash, and an absolute http address is
        // used as it is. "dat" and a file address become the image URL but must not start loading.
        QTest::newRow("relative to the forum")
            << QJsonValue("data/attachment/a.jpg") << "%1/data/attachment/a.jpg" << true;
        QTest::newRow("absolute http") << QJsonValue("http://img.example.com/b.jpg") << "http://img.example.com/b.jpg"
                                       << true;
        QTest::newRow("short text") << QJsonValue("dat") << "dat" << false;
        QTest::newRow("file address") << QJsonValue("file:///etc/passwd") << "file:///etc/passwd" << false;
        // "0", the number 0, "", null and a missing key all mean no picture.
        QTest::newRow("zero") << QJsonValue("0") << "" << false;
        QTest::newRow("number zero") << QJsonValue(0) << "" << false;
        QTest::newRow("empty") << QJsonValue("") << "" << false;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "" << false;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "" << false;
    }

    void pictureAddresses() {
        QFETCH(QJsonValue, img);
        QFETCH(QString, url);
        QFETCH(bool, loads);

        QJsonObject post = replies::post(1).set("title", QStringLiteral("标题"));
        if (img.isUndefined())
            post.remove("img");
        else
            post.insert("img", img);
        for (Layout layout : {Layout::Forum, Layout::News}) {
            std::unique_ptr<ThreadHeader> header(ThreadHeader::build(Post::fromJson(post), layout));
            if (url.isEmpty()) {
                QVERIFY(!header->homepic());
                // With no picture, the body sits right under the title: 50 below it in news and 6
                // below it in forum.
                const int underTitle = layout == Layout::News ? header->threadtitle()->geometry().bottom() + 1 + 50
                                                              : header->threadtitle()->geometry().bottom() + 1 + 6;
                QCOMPARE(header->threadcont()->y(), underTitle);
                continue;
            }
            QVERIFY(header->homepic());
            // A "%1" in the expected URL is filled with forumBase, so it follows whatever the
            // config holds.
            QCOMPARE(header->homepic()->imageUrl(), QUrl(url.contains("%1") ? url.arg(forumBase()) : url));
            QCOMPARE(header->homepic()->isLoading(), loads);
            QCOMPARE(header->homepic()->placeholder(), platform::ImageView::imageNamed("icon_imgplacebg.png"));
        }
    }

    void pictureButton_data() {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<QJsonValue>("img");
        QTest::addColumn<QJsonValue>("images");
        QTest::addColumn<bool>("button");
        const QJsonValue pic("data/p.jpg");
        const QJsonArray two{"data/p.jpg", "data/q.jpg"};
        // The button needs a real img and an images list with at least one entry. The Rebuilt
        // layout never has one.
        QTest::newRow("forum, two paths") << Layout::Forum << pic << QJsonValue(two) << true;
        QTest::newRow("news, two paths") << Layout::News << pic << QJsonValue(two) << true;
        QTest::newRow("images 0") << Layout::Forum << pic << QJsonValue("0") << false;
        QTest::newRow("empty list") << Layout::Forum << pic << QJsonValue(QJsonArray()) << false;
        QTest::newRow("no picture") << Layout::Forum << QJsonValue("0") << QJsonValue(two) << false;
        QTest::newRow("rebuilt") << Layout::Rebuilt << pic << QJsonValue(two) << false;
    }

    void pictureButton() {
        QFETCH(Layout, layout);
        QFETCH(QJsonValue, img);
        QFETCH(QJsonValue, images);
        QFETCH(bool, button);

        int taps = 0;
        std::unique_ptr<ThreadHeader> header(ThreadHeader::build(
            Post::fromJson(replies::post(1).set("title", QStringLiteral("标题")).set("img", img).set("images", images)),
            layout, {{}, [&taps] { ++taps; }}));
        QCOMPARE(header->pictureButton() != nullptr, button);
        if (!button)
            return;
        // The button covers the picture exactly.
        QCOMPARE(header->pictureButton()->geometry(), header->homepic()->geometry());
        header->pictureButton()->click();
        QCOMPARE(taps, 1);
    }

    void newsAuthorLine_data() {
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<QString>("line");
        // A 19-character createdAt is cut to its first 10 characters, the date. The 8-character
        // one is kept whole, after the author and two spaces.
        QTest::newRow("19 characters") << "2026-12-01 09:30:12"
                                       << "作者1  2026-12-01";
        QTest::newRow("8 characters") << "12-01 09"
                                      << "作者1  12-01 09";
    }

    void newsAuthorLine() {
        QFETCH(QString, createdAt);
        QFETCH(QString, line);
        QJsonObject post = replies::post(1).set("title", QStringLiteral("新闻标题"));
        post.insert("createdAt", createdAt);
        std::unique_ptr<ThreadHeader> header(ThreadHeader::build(Post::fromJson(post), Layout::News));
        QCOMPARE(header->postuser()->text(), line);
        QVERIFY(!header->headbar());
        QVERIFY(!header->avtar());
        const int t = header->threadtitle()->height();
        // The author line sits 28 below the top of the title, inside a title box whose height is t
        // + 50. The author button covers the line.
        QCOMPARE(header->postuser()->geometry(), QRect(20, t + 28, 260, 21));
        QCOMPARE(header->authorButton()->geometry(), header->postuser()->geometry());
        QCOMPARE(header->titleBox()->geometry(), QRect(8, 8, 304, t + 50));
    }

    void forumAuthorBar() {
        std::unique_ptr<ThreadHeader> header(
            ThreadHeader::build(Post::fromJson(replies::post(3).set("title", QStringLiteral("标题"))), Layout::Forum));
        // Post 3 gives "作者3" and avatar uid 43. Uids are 40 plus the post number, so post 1 gives
        // 41 in headerTapsOpenAuthorAndPhotos.
        QCOMPARE(header->postuser()->text(), QStringLiteral("作者3"));
        QCOMPARE(header->posttime()->text(), QStringLiteral("发表于2026-12-01 09:30:12"));
        QCOMPARE(header->headbar()->geometry(), QRect(9, 9, 303, 47));
        QCOMPARE(header->authorButton()->geometry(), QRect(9, 9, 303, 47));
        QCOMPARE(header->avtar()->imageUrl(),
                 QUrl(forumBase() + QStringLiteral("/uc_server/avatar.php?uid=43&size=middle")));
        QCOMPARE(header->avtar()->placeholder(), platform::ImageView::imageNamed("noavatar72.png"));
    }

    void newsTitleBoxColour_data() {
        QTest::addColumn<quint32>("r1");
        QTest::addColumn<quint32>("r2");
        QTest::addColumn<quint32>("r3");
        QTest::addColumn<QColor>("colour");
        const auto rgb = [](int r, int g, int b) { return QColor::fromRgbF(r / 255.0f, g / 255.0f, b / 255.0f); };
        // Red is r1 % 155 + 50, green r2 % 155 + 100 and blue r3 % 155 + 100. The remainders 154,
        // 309 % 155 = 154 and 464 % 155 = 154 give 204, 254 and 254, and r3 = 155 gives blue 100.
        QTest::newRow("zeros") << 0u << 0u << 0u << rgb(50, 100, 100);
        QTest::newRow("highest remainders") << 154u << 309u << 464u << rgb(204, 254, 254);
        // The remainder is taken before the offset is added, so the largest unsigned values cannot
        // overflow a channel.
        QTest::newRow("largest numbers") << 0xFFFFFFFFu << 0xFFFFFFFEu << 155u
                                         << rgb(int(0xFFFFFFFFu % 155) + 50, int(0xFFFFFFFEu % 155) + 100, 100);
    }

    void newsTitleBoxColour() {
        QFETCH(quint32, r1);
        QFETCH(quint32, r2);
        QFETCH(quint32, r3);
        QFETCH(QColor, colour);
        QList<quint32> numbers{r1, r2, r3};
        ThreadHeader::setRandomSource([&numbers] { return numbers.takeFirst(); });
        std::unique_ptr<ThreadHeader> header(
            ThreadHeader::build(Post::fromJson(replies::post(1).set("title", QStringLiteral("新闻"))), Layout::News));
        // An empty list means build drew exactly three numbers. The title text is white on the
        // drawn colour.
        QVERIFY(numbers.isEmpty());
        QCOMPARE(header->titleBox()->palette().color(QPalette::Window), colour);
        QCOMPARE(header->threadtitle()->palette().color(QPalette::WindowText), QColor(Qt::white));
    }

    void newsReloadsDrawANewColour() {
        quint32 next = 7;
        // Each draw adds 40 (47, 87, 127, ...), so the reload's header draws numbers that differ
        // from the first header's.
        ThreadHeader::setRandomSource([&next] { return next += 40; });
        ThreadReader* reader = openLoaded(ReaderVariant::News, 2, 1);
        QVERIFY(reader);
        const QColor before = reader->header()->titleBox()->palette().color(QPalette::Window);
        m_portal->reply(kReadpid, pageReply(replies::posts(1, 2), 1));
        reader->registerForUpdates();
        platform::NotificationCenter::defaultCenter().post(ThreadReader::kUpdateNotification);
        QTRY_VERIFY(reader->header()->titleBox()->palette().color(QPalette::Window) != before);
    }

    void headerTapsOpenAuthorAndPhotos() {
        QJsonArray posts = replies::posts(1, 3);
        QJsonObject first = posts[0].toObject();
        first.insert("img", "data/a.jpg");
        first.insert("images", QJsonArray{"data/a.jpg", "data/b.jpg", "data/c.jpg"});
        posts[0] = first;
        m_portal->reply(kReadpid, pageReply(posts, 1));
        ThreadReader* reader = open(ReaderVariant::Forum, QStringLiteral("77"));
        QTRY_VERIFY(reader->header());

        // The author button pushes MyVC with the first post's uid 41 and author name.
        reader->header()->authorButton()->click();
        QTRY_VERIFY(qobject_cast<MyVC*>(m_stack->topViewController()));
        auto* user = qobject_cast<MyVC*>(m_stack->topViewController());
        QCOMPARE(user->uid(), QStringLiteral("41"));
        QCOMPARE(user->targetusername(), QStringLiteral("作者1"));
        m_stack->pop(false);
        QTRY_COMPARE(m_stack->topViewController(), reader);

        // The picture button presents a PhotoBrowser modally, with the three images, index 0, and
        // the first URL joined to forumBase.
        reader->header()->pictureButton()->click();
        QTRY_VERIFY(m_window->topModal());
        auto* browser = qobject_cast<platform::PhotoBrowser*>(uitest::topScreen(window()));
        QVERIFY(browser);
        QCOMPARE(browser->numberOfPhotos(), 3);
        QCOMPARE(browser->currentIndex(), 0);
        QCOMPARE(browser->photoAt(0), std::optional<QUrl>(QUrl(forumBase() + QStringLiteral("/data/a.jpg"))));
    }

    void rebuiltAuthorCannotBeTapped() {
        ThreadReader* reader = openLoaded(ReaderVariant::Forum, 3, 1);
        QVERIFY(reader);
        m_portal->reply(kReadpid, pageReply(replies::posts(1, 3), 1));
        // The reload after a reply turns the header into the Rebuilt layout. A tap on its author
        // bar must push nothing; processEvents first lets any queued push run.
        reader->updateThreadinfo(0);
        QTRY_COMPARE(reader->header()->layout(), Layout::Rebuilt);
        QWidget* bar = reader->header()->headbar();
        QVERIFY(uitest::tapAt(bar, bar->rect().center()));
        QCoreApplication::processEvents();
        QCOMPARE(m_stack->topViewController(), reader);
    }

    // ---- the screen

    // The thread menu's bar item is the action icon, in both variants.
    void threadMenuItemIsAnActionIcon_data() {
        QTest::addColumn<ReaderVariant>("variant");
        QTest::newRow("forum") << ReaderVariant::Forum;
        QTest::newRow("news") << ReaderVariant::News;
    }

    void threadMenuItemIsAnActionIcon() {
        QFETCH(ReaderVariant, variant);
        ThreadReader* reader = openLoaded(variant, 2, 1);
        QVERIFY(reader);
        platform::BarButtonItem* item = reader->navigationItem().rightItem();
        QVERIFY(item);
        QCOMPARE(item->objectName(), QStringLiteral("threadMenuItem"));
        // No word on it: the bar's button draws a picture of our own.
        QVERIFY(item->title().isEmpty());
        QVERIFY(!item->imageName().isEmpty());
        QVERIFY(!platform::imageNamed(item->imageName()).isNull());
        platform::BarButton* button = m_stack->navigationBar()->rightButton();
        QVERIFY(button->isVisible());
        QVERIFY(button->text().isEmpty());
        QCOMPARE(button->imageName(), item->imageName());
        QVERIFY(m_stack->navigationBar()->rect().contains(button->geometry()));
    }

    void barButtonAndReplyBar() {
        ThreadReader* reader = openLoaded(ReaderVariant::Forum, 2, 1);
        QVERIFY(reader);
        platform::BarButtonItem* item = reader->navigationItem().rightItem();
        QVERIFY(item);
        QCOMPARE(item->objectName(), QStringLiteral("threadMenuItem"));
        // Triggering the menu item opens the "主题管理" alert, which is cancelled before the reply bar
        // is checked.
        item->trigger();
        QVERIFY(uitest::currentAlert());
        QCOMPARE(uitest::currentAlert()->title(), QStringLiteral("主题管理"));
        QVERIFY(uitest::tapAlertButton(QStringLiteral("取消")));
        QWidget* bar = reader->replyBarArea();
        QVERIFY(bar);
        // The reply bar ends at the reader's bottom, and the table ends just above it.
        QCOMPARE(bar->geometry().bottom(), reader->rect().bottom());
        QCOMPARE(reader->threadtable()->geometry().bottom() + 1, bar->geometry().top());
        // Selecting a reply opens the reply menu.
        reader->threadtable()->selectRow({0, 0});
        QVERIFY(uitest::currentAlert());
        QCOMPARE(uitest::currentAlert()->title(), QStringLiteral("#2楼贴子操作"));
        QCOMPARE(m_stack->topViewController(), reader);
    }

    void readerGoneBeforeReply() {
        m_portal->reply(kReadpid, pageReply(replies::posts(1, 3), 1).held());
        open(ReaderVariant::Forum, QStringLiteral("77"));
        QTRY_COMPARE(m_portal->heldCount(kReadpid), 1);
        // The reader is popped while its first load is held. m_reader turning null shows it was
        // destroyed before the reply arrived.
        m_stack->pop(false);
        QTRY_VERIFY(!m_reader);
        // The reply comes only now, for a reader that is gone.
        QVERIFY(m_portal->release(kReadpid));
        // The late reply must not leave a HUD on screen for the reader that is gone.
        QTRY_VERIFY(!platform::ProgressHud::isShown());
    }

    // ---- the sample portal's threads

    void samplePortalThread() {
        SamplePortal sample(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        QVERIFY(sample.start(0));
        // Points the reader at the sample portal's address for the rest of this test.
        Config::instance().forumBaseUrl = sample.baseUrl();

        ThreadReader* reader = open(ReaderVariant::Forum, QStringLiteral("1001"));
        QTRY_VERIFY(reader->header());
        // Thread 1001 gives 10 rows and 3 pages. Its header has a picture and a button, shows the
        // smiley as an emoji, and drops the attach tag that postcont keeps.
        QCOMPARE(rows(reader), 10);
        QCOMPARE(reader->pagecount(), 3);
        ThreadHeader* header = reader->header();
        QVERIFY(header->homepic());
        QVERIFY(header->pictureButton());
        // The smiley shows as the face the rows use, not as its code.
        QVERIFY(!header->threadcont()->text().contains(QStringLiteral("{:6_341:}")));
        QVERIFY(header->threadcont()->text().contains(QStringLiteral("😀")));
        QVERIFY(!header->threadcont()->text().contains(QStringLiteral("[attach]")));
        QVERIFY(reader->postcont().contains(QStringLiteral("[attach]12[/attach]")));

        // Two next pages bring 10 and then 4 more rows; the third finds nothing, shows a banner
        // and keeps 24 rows.
        reader->updateTableRows();
        QTRY_COMPARE(rows(reader), 20);
        reader->updateTableRows();
        QTRY_COMPARE(rows(reader), 24);
        reader->updateTableRows();
        QTRY_VERIFY(uitest::currentBanner());
        QCOMPARE(rows(reader), 24);

        // News thread 2001 is pushed on top and uses the News layout with 3 rows.
        NewsDetailVC* news = new NewsDetailVC;
        news->setTid(QStringLiteral("2001"));
        m_stack->push(news, false);
        QTRY_VERIFY(news->header());
        QCOMPARE(news->header()->layout(), Layout::News);
        QCOMPARE(rows(news), 3);
        QVERIFY(news->header()->threadcont()->text().startsWith(QStringLiteral("记者从市交通运输局获悉")));
    }
};

// QTEST_MAIN builds the application and runs every private slot. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestReader)
#include "tst_reader.moc"
