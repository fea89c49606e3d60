// The user centre's five list tabs ("readmyinfo": which tab loads when, pages, stale replies, refusals
// and the expired login, rows and their taps) and the conversation list ("getnotic", rows, refresh,
// row taps), then both against the sample portal.

#include <QtTest>

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <memory>

#include "FakePortal.h"
#include "LayoutCheck.h"
#include "ListScreenFixture.h"
#include "PagedListCases.h"
#include "Replies.h"
#include "SamplePortal.h"
#include "UiHelpers.h"
#include "app/forum/ThreadDetailVC.h"
#include "app/forum/ThreadListCell.h"
#include "app/user/MyFriendListCell.h"
#include "app/user/MyMsgDetailVC.h"
#include "app/user/MyMsgListCell.h"
#include "app/user/MyMsgListVC.h"
#include "app/user/MyVC.h"
#include "common/AppColors.h"
#include "core/Config.h"
#include "core/Request.h"
#include "core/Session.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/NavigationBar.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/Window.h"
#include "platform/services/Device.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/ElidedLabel.h"
#include "platform/views/ImageView.h"
#include "platform/views/PullToRefresh.h"
#include "platform/views/StretchedImageView.h"
#include "platform/views/TableView.h"
#include "platform/views/TableViewCell.h"

using platform::NotificationBanner;
using platform::ProgressHud;
using Reply = FakePortal::Reply;

namespace {

// Portal keys that the fake portal answers and counts by: the header's member info, the user
// centre's tab lists, and the conversation list.
const QString kInfo = QStringLiteral("plugin:getuserinfo");
const QString kList = QStringLiteral("plugin:readmyinfo");
const QString kNotic = QStringLiteral("plugin:getnotic");
// The banner message the paging tests wait for after a further page fails or comes back empty.
const QString kLoadMoreWarning = QStringLiteral("无法获取内容!可能已到最后一页或网络无法连接,请关闭或重试");

// Writes the login that the screens read when they send requests. The defaults are the same member
// 12, name and tok12 token that the assertions below expect in the sent form.
void storeLogin(const QString& uid = QStringLiteral("12"), const QString& name = QStringLiteral("欧阳小明"),
                const QString& token = QStringLiteral("tok12")) {
    auto& store = platform::UserDefaults::standard();
    store.setString(QStringLiteral("userid"), uid);
    store.setString(QStringLiteral("username"), name);
    store.setString(QStringLiteral("token"), token);
}

// A member-info reply for the header. By default it names the stored member, so the page opened by
// open(true) is the member's own page.
Reply infoReply(const QString& uid = QStringLiteral("12"), const QString& name = QStringLiteral("欧阳小明")) {
    return Reply::json(replies::portal(replies::memberInfo(uid, name)));
}

// One friends-tab row with the fields the friend cell reads. The fixed dateline reappears in the
// cell's "加为好友" label that friendRowsOpenTheFriendsPage checks.
QJsonObject friendRow(int uid, const QString& name) {
    return QJsonObject{{"fuid", QString::number(uid)}, {"fusername", name}, {"dateline", "2012-05-01"}};
}

// A thread-list reply with one row per id, so the number of ids is the number of table rows. For
// example, page({41, 42}) gives 2 rows. The status defaults to 1.
Reply page(const QList<int>& ids, int status = 1) {
    return Reply::json(replies::threads(ids, status));
}

// A reply whose status is not 1, with an empty activities array. With status 0 and "请登录后查看" the
// screen treats it as an expired login. With -1 and another text it shows that text instead.
Reply refusal(const QString& msg, int status = 0) {
    return Reply::json(QJsonObject{{"status", status}, {"msg", msg}, {"activities", QJsonArray()}});
}

// A conversation-list reply with the given rows and status. conversationListRefresh passes 0 to
// show that a refresh takes the rows whatever the status.
Reply conversations(const QJsonArray& rows, int status = 1) {
    return Reply::json(replies::pmList(rows, status));
}

// Keeps the list's order, so the shared cases can compare ids page by page.
QStringList conversationIds(const QList<ConversationItem>& items) {
    QStringList ids;
    for (const ConversationItem& item : items)
        ids << item.id;
    return ids;
}

// The conversation list, for the cases every list shares: no pages, pull-to-refresh, the HUD's text
// after a failed first load.
class MessageListProbe : public PagedListProbe {
public:
    // The key the shared cases count requests and queue replies under.
    QString key() const override { return kNotic; }
    // Builds one conversation per id. The id is used both as the conversation id and as the other
    // member's uid, so each row is told apart by a single number.
    Reply rows(const QList<int>& ids) const override {
        QJsonArray rows;
        for (int id : ids)
            rows.append(replies::conversation(QString::number(id), QStringLiteral("会员%1").arg(id),
                                              QString::number(id), QStringLiteral("消息%1").arg(id)));
        return conversations(rows);
    }
    // Stores a login before building the screen. Without one the conversation list alerts and
    // sends nothing, as conversationListLoggedOut shows.
    platform::Screen* create() const override {
        storeLogin();
        auto* list = new MyMsgListVC;
        list->setTitle(QStringLiteral("消息"));
        return list;
    }
    PagedListCore* list(platform::Screen* screen) const override {
        // The cast holds because create() always builds a MyMsgListVC.
        return static_cast<MyMsgListVC*>(screen)->pagedList();
    }
    QStringList ids(platform::Screen* screen) const override {
        return conversationIds(static_cast<MyMsgListVC*>(screen)->list());
    }
    // Returns a default-constructed value, the conversation list's answer for the shared
    // first-load-failure case.
    FirstLoadFailure firstLoadFailure() const override { return {}; }
    // The conversation list has no further pages, so the shared cases skip their paging steps for
    // it.
    bool pages() const override { return false; }
};

} // namespace

// Tests for MyVC's five tabs and for MyMsgListVC. They run on the fixture's fake portal, window
// and navigation stack, and each test starts from init() and ends in cleanup().
class TestUserLists : public QObject, public ListScreenFixture {
    Q_OBJECT

private:
    // A QPointer, so a MyVC that has been destroyed reads as null instead of dangling. Set by
    // open() or samplePortal().
    QPointer<MyVC> m_vc;

    // The list requests sent so far, each as "infotype/page".
    QStringList listRequests() const {
        // Reads only the readmyinfo requests. open() clears the portal, so the list holds only
        // what the test itself triggered, e.g. {"0/1", "0/2"} after one "查看更多" on the threads tab.
        QStringList out;
        for (const FakePortal::Recorded& r : m_portal->requests(kList))
            out << r.query.queryItemValue(QStringLiteral("infotype")) + QLatin1Char('/') +
                       r.query.queryItemValue(QStringLiteral("page"));
        return out;
    }

    // Opens the own page (or a member page) and waits until its appearance's requests have settled.
    MyVC* open(bool own, const QString& uid = QStringLiteral("7"), const QString& name = QStringLiteral("阿青")) {
        // The own page is the window's root. A member page gets a uid, a name and a title, and is
        // pushed onto the stack without animation.
        if (own) {
            m_vc = new MyVC;
            showAsRoot(m_vc);
        } else {
            m_vc = new MyVC;
            m_vc->setUid(uid);
            m_vc->setTargetusername(name);
            m_vc->setTitle(QStringLiteral("查看%1的信息").arg(name));
            m_stack->push(m_vc, false);
        }
        m_window->makeKeyAndVisible();
        // The header's three replies each start the list again; the page has loaded once the last of those
        // loads has ended.
        if (!testwait::until([&] { return m_portal->count(kInfo) >= 3; }))
            qWarning("the page did not load");
        // Lets queued events run before the second wait, so a load started by the last header
        // reply has begun before the test checks for it.
        settle();
        if (!testwait::until([this] { return !m_vc->pagedList()->isLoading() && !ProgressHud::isShown(); }))
            qWarning("the list or the HUD stayed");
        // Forgets the appearance's requests, so the counts and listRequests() in a test start from
        // zero.
        m_portal->clear();
        return m_vc;
    }

    // The tab lists use a single section, so row counts read section 0.
    int rows() const { return m_vc->threadtable()->numberOfRows(0); }

    // "查看更多" while the table shows it.
    QAbstractButton* moreButton() const {
        // Returns null when the footer is missing, the button is hidden, or the footer has zero
        // height. tabRules compares "not null" with its footer column on that basis.
        QWidget* footer = m_vc->threadtable()->tableFooterView();
        auto* button = footer ? footer->findChild<QAbstractButton*>(QStringLiteral("loadMoreButton")) : nullptr;
        return button && button->isVisibleTo(m_vc->threadtable()) && footer->height() > 0 ? button : nullptr;
    }

    // Tags run from 51 (threads) to 55. tabRules shows that tabtype() equals the tag minus 51.
    void tapTab(int tag) { uitest::tap(m_vc->header()->button(tag)); }

    NotificationBanner* bannerWithMessage(const QString& message) const {
        // Returns the first banner in the window with an equal message, or null.
        for (NotificationBanner* banner : NotificationBanner::all(window()))
            if (banner->message() == message)
                return banner;
        return nullptr;
    }

    NotificationBanner* bannerTitled(const QString& title) const {
        // Returns the first banner in the window with an equal title, or null.
        for (NotificationBanner* banner : NotificationBanner::all(window()))
            if (banner->title() == title)
                return banner;
        return nullptr;
    }

private Q_SLOTS:
    void init() {
        // Every test starts with member 12 logged in. Its header reply names that member, and the
        // first tab list answers with three rows. That is why open(true) leaves 3 rows.
        setUp();
        storeLogin();
        m_portal->reply(kInfo, infoReply());
        m_portal->reply(kList, page({1, 2, 3}));
    }

    // Undoes setUp(), so no screen, stored reply or HUD carries into the next test.
    void cleanup() { tearDown(); }

    // ---- which tab loads, with which footer

    void tabRules_data() {
        QTest::addColumn<bool>("own");
        QTest::addColumn<int>("tag");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("footer");
        QTest::addColumn<int>("markerX");

        // Index i is the tag minus 51. The own page loads the first four tabs and a member page
        // loads only the first two. Only the first two tabs show the "查看更多" footer, on either
        // page.
        const QList<bool> ownLoads = {true, true, true, true, false};
        const QList<bool> otherLoads = {true, true, false, false, false};
        const QList<bool> footers = {true, true, false, false, false};
        for (int i = 0; i < 5; ++i) {
            // The marker is centred in 64-point slots: tag 53 gives i=2, so 32 + 64*2 = 160.
            QTest::addRow("own %d", 51 + i) << true << 51 + i << ownLoads.at(i) << footers.at(i) << 32 + 64 * i;
            QTest::addRow("other %d", 51 + i) << false << 51 + i << otherLoads.at(i) << footers.at(i) << 32 + 64 * i;
        }
    }

    void tabRules() {
        QFETCH(bool, own);
        QFETCH(int, tag);
        QFETCH(bool, loads);
        QFETCH(bool, footer);
        QFETCH(int, markerX);
        // A member page's header must name member 7, or the page would read as the stored member's
        // own.
        if (!own)
            m_portal->reply(kInfo, infoReply(QStringLiteral("7"), QStringLiteral("阿青")));
        open(own);
        QCOMPARE(rows(), 3);
        // The tapped tab's reply has two rows, so 2 rows proves the tab reloaded rather than kept
        // init's three.
        m_portal->reply(kList, page({41, 42}));
        tapTab(tag);
        // The chosen tab shows nothing until its rows come.
        QCOMPARE(rows(), 0);
        QCOMPARE(m_vc->tabtype(), tag - 51);
        QCOMPARE(m_vc->header()->marker()->geometry().center().x(), markerX);
        QCOMPARE(m_vc->header()->marker()->geometry().center().y(), 123);
        QCOMPARE(moreButton() != nullptr, footer);
        settle();
        QTRY_VERIFY(!ProgressHud::isShown());
        if (loads) {
            // Exactly one request, for page 1 of the tab's infotype. For example tag 52 gives
            // "1/1".
            QCOMPARE(listRequests(), QStringList{QStringLiteral("%1/1").arg(tag - 51)});
            const FakePortal::Recorded sent = m_portal->last(kList);
            QCOMPARE(sent.query.queryItemValue(QStringLiteral("func")), QStringLiteral("readmyinfo"));
            // The target is the stored member on the own page and member 7 on a member page. The
            // m-prefixed fields always come from the stored login.
            QCOMPARE(sent.formMap.value(QStringLiteral("tuid")), own ? QStringLiteral("12") : QStringLiteral("7"));
            QCOMPARE(sent.formMap.value(QStringLiteral("tusername")),
                     own ? QStringLiteral("欧阳小明") : QStringLiteral("阿青"));
            QCOMPARE(sent.formMap.value(QStringLiteral("muid")), QStringLiteral("12"));
            QCOMPARE(sent.formMap.value(QStringLiteral("mtoken")), QStringLiteral("tok12"));
            QCOMPARE(sent.formMap.value(QStringLiteral("musername")), QStringLiteral("欧阳小明"));
            // No client parameters.
            QCOMPARE(sent.formMap.size(), 5);
            QTRY_COMPARE(rows(), 2);
        } else {
            QCOMPARE(listRequests(), QStringList());
            QCOMPARE(rows(), 0);
        }

        // The tab's rule holds for every path that loads it: after a header reply too.
        m_portal->clear();
        // A header reply reloads the current tab. The check below expects the same single page-1
        // request, or none for a tab that never loads.
        m_vc->updateinfo();
        QTRY_COMPARE(m_portal->count(kInfo), 1);
        settle();
        QTRY_VERIFY(!ProgressHud::isShown());
        QCOMPARE(listRequests(), loads ? QStringList{QStringLiteral("%1/1").arg(tag - 51)} : QStringList());
    }

    // ---- pages

    void tabAndPage_data() {
        // mores is how many times "查看更多" is tapped. Each page has two rows, so 2 taps ask for
        // pages 1 to 3 and show 6 rows, with page() at 3.
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("mores");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<int>("rows");
        QTest::newRow("threads, page 1") << 51 << 0 << QStringList{"0/1"} << 2;
        QTest::newRow("threads, page 3") << 51 << 2 << QStringList{"0/1", "0/2", "0/3"} << 6;
        QTest::newRow("replies, page 2") << 52 << 1 << QStringList{"1/1", "1/2"} << 4;
    }

    void tabAndPage() {
        QFETCH(int, tag);
        QFETCH(int, mores);
        QFETCH(QStringList, requests);
        QFETCH(int, rows);
        open(true);
        // Three replies are served in order to successive list requests, so each tap gets the next
        // page.
        m_portal->reply(kList, {page({11, 12}), page({21, 22}), page({31, 32})});
        tapTab(tag);
        QTRY_COMPARE(this->rows(), 2);
        for (int i = 0; i < mores; ++i) {
            // Each tap waits until the previous load's HUD has gone.
            QTRY_VERIFY(!ProgressHud::isShown());
            uitest::tap(moreButton());
            // After tap i the rows are the first page plus i+1 more pages: tap 0 gives 4 rows, tap
            // 1 gives 6.
            QTRY_COMPARE(this->rows(), 2 * (i + 2));
        }
        QCOMPARE(listRequests(), requests);
        QCOMPARE(m_vc->page(), mores + 1);
        QCOMPARE(this->rows(), rows);
    }

    // A reload after a header reply asks for page 1 again and replaces the rows: nothing repeats.
    void reloadAfterPagingReplaces() {
        open(true);
        // The third reply repeats the first page's ids. Appending would give 6 rows; replacing
        // gives 2.
        m_portal->reply(kList, {page({1, 2}), page({3, 4}), page({1, 2})});
        tapTab(MyVC::TagThreads);
        QTRY_COMPARE(rows(), 2);
        QTRY_VERIFY(!ProgressHud::isShown());
        uitest::tap(moreButton());
        QTRY_COMPARE(rows(), 4);
        m_vc->updateinfo();
        QTRY_COMPARE(listRequests(), (QStringList{"0/1", "0/2", "0/1"}));
        QTRY_COMPARE(rows(), 2);
        // Settles before checking again, so a late append would show up here.
        settle();
        QCOMPARE(rows(), 2);
        QCOMPARE(m_vc->page(), 1);
    }

    // Past the last page: nothing is appended, the footer stays, and the same page is asked again.
    void emptyPageAppendsNothing() {
        open(true);
        // The second page is empty: the further page that comes back with nothing.
        m_portal->reply(kList, {page({1, 2}), page({})});
        tapTab(MyVC::TagThreads);
        QTRY_COMPARE(rows(), 2);
        QTRY_VERIFY(!ProgressHud::isShown());
        uitest::tap(moreButton());
        // The banner is awaited only after the second request is recorded, so it answers that
        // request.
        QTRY_COMPARE(m_portal->count(kList), 2);
        QTRY_VERIFY(bannerWithMessage(kLoadMoreWarning));
        settle();
        QTRY_VERIFY(!ProgressHud::isShown());
        QCOMPARE(rows(), 2);
        QVERIFY(moreButton());
        uitest::tap(moreButton());
        // The page counter did not advance on the empty page, so the next tap asks for page 2
        // again.
        QTRY_COMPARE(listRequests(), (QStringList{"0/1", "0/2", "0/2"}));
    }

    // A failed page keeps the rows, says so like every list, and is asked for again: the next "查看更多"
    // does not skip it.
    void failedPageIsAskedAgain() {
        open(true);
        // A 502 with an empty object body stands between the first page and the second.
        m_portal->reply(kList, {page({1, 2}), Reply::json(QByteArray("{}"), 502), page({3, 4})});
        tapTab(MyVC::TagThreads);
        QTRY_COMPARE(rows(), 2);
        QTRY_VERIFY(!ProgressHud::isShown());
        uitest::tap(moreButton());
        QTRY_VERIFY(bannerWithMessage(kLoadMoreWarning));
        QTRY_VERIFY(!ProgressHud::isShown());
        QCOMPARE(rows(), 2);
        uitest::tap(moreButton());
        QTRY_COMPARE(rows(), 4);
        QCOMPARE(listRequests(), (QStringList{"0/1", "0/2", "0/2"}));
        // Only the successful second page moves the counter to 2.
        QCOMPARE(m_vc->page(), 2);
    }

    // ---- stale replies

    // A reply for a tab that is no longer chosen is dropped.
    void staleTabReplyDropped_data() {
        // TagReplies loads page({7}) and shows 1 row. TagCredits never loads, so it shows 0 rows
        // and leaves page({7}) unused.
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("rows");
        QTest::newRow("to a tab that loads") << int(MyVC::TagReplies) << 1;
        QTest::newRow("to a tab that never loads") << int(MyVC::TagCredits) << 0;
    }

    void staleTabReplyDropped() {
        QFETCH(int, next);
        QFETCH(int, rows);
        open(true);
        // The threads reply is held by the portal until release(), so it arrives after the tab
        // switch.
        m_portal->reply(kList, {page({1, 2, 3}).held(), page({7})});
        tapTab(MyVC::TagThreads);
        // Waits until the threads request is actually in flight before switching tabs.
        QTRY_COMPARE(m_portal->heldCount(kList), 1);
        tapTab(next);
        QTRY_COMPARE(this->rows(), rows);
        QTRY_VERIFY(!ProgressHud::isShown());
        // The threads' reply comes late: the tab chosen since keeps its own rows.
        QVERIFY(m_portal->release(kList));
        settle();
        QCOMPARE(this->rows(), rows);
        QCOMPARE(m_vc->tabtype(), next - MyVC::TagThreads);
        QVERIFY(!ProgressHud::isShown());
    }

    // A further page that comes back after the tab was loaded anew is dropped.
    void stalePageDropped() {
        open(true);
        // Page 2 is held. The reload started by updateinfo() gets page({5}), so 1 row means the
        // reload landed first.
        m_portal->reply(kList, {page({1, 2}), page({3, 4}).held(), page({5})});
        tapTab(MyVC::TagThreads);
        QTRY_COMPARE(rows(), 2);
        QTRY_VERIFY(!ProgressHud::isShown());
        uitest::tap(moreButton());
        QTRY_COMPARE(m_portal->heldCount(kList), 1);
        m_vc->updateinfo();
        QTRY_COMPARE(m_portal->count(kList), 3);
        QTRY_COMPARE(rows(), 1);
        QVERIFY(m_portal->release(kList));
        settle();
        QCOMPARE(rows(), 1);
        // The late page 2 neither appended rows nor moved the counter.
        QCOMPARE(m_vc->page(), 1);
    }

    // ---- refusals and the expired login

    void expiredLogin() {
        open(true);
        // Status 0 with "请登录后查看" is the refusal this screen reads as an expired login.
        m_portal->reply(kList, refusal(QStringLiteral("请登录后查看")));
        // The two header replies of an appearance each load the tab: one container all the same.
        m_vc->updateinfo();
        m_vc->updateinfo();
        {
            // Starts as Spinner, so the compare below proves that waitForHudText reported the
            // error look.
            ProgressHud::Look look = ProgressHud::Look::Spinner;
            QVERIFY(uitest::waitForHudText(QStringLiteral("需要重新登录后才能访问此页面"), &look));
            QCOMPARE(look, ProgressHud::Look::Error);
        }
        // Both header replies did send a list request, even though only one modal shows.
        QTRY_COMPARE(m_portal->count(kList), 2);
        // container() is set on this expired-login path. otherRefusal checks that it stays null
        // for a plain refusal.
        QTRY_VERIFY(m_vc->container());
        settle();
        QCOMPARE(m_window->modalStack().size(), 1);
        // The header falls back to "游客", the table is detached from its data source, and no rows
        // remain.
        QCOMPARE(m_vc->header()->label(QStringLiteral("myuser"))->text(), QStringLiteral("游客"));
        QVERIFY(!m_vc->threadtable()->dataSource());
        QCOMPARE(rows(), 0);
        // The stored login stays.
        QCOMPARE(platform::UserDefaults::standard().stringForKey(QStringLiteral("token")), QStringLiteral("tok12"));
    }

    // When the login ends, by a logout or a login the server no longer takes, the member's rows go from
    // the own page and from the conversations over it, and a tap where they were opens nothing.
    void loginEndEmptiesTheMembersLists_data() {
        QTest::addColumn<bool>("expired");
        QTest::newRow("logout") << false;
        QTest::newRow("expired login") << true;
    }

    void loginEndEmptiesTheMembersLists() {
        QFETCH(bool, expired);
        open(true);
        QCOMPARE(rows(), 3);
        // Two conversations, so emptying the list is visible as going from 2 rows to 0.
        m_portal->reply(kNotic, conversations({replies::conversation("801", QStringLiteral("上官小红"), "10087", "一"),
                                               replies::conversation("802", QStringLiteral("zhoulin"), "3", "二")}));
        // The conversation list is pushed over the own page, so both screens see the login end.
        auto* list = new MyMsgListVC;
        m_stack->push(list, false);
        QTRY_COMPARE(list->msgtable()->numberOfRows(0), 2);
        QTRY_VERIFY(!ProgressHud::isShown());

        if (expired) {
            m_portal->reply(kList, refusal(QStringLiteral("请登录后查看")));
            m_vc->updateinfo();
            QVERIFY(uitest::waitForHudText(QStringLiteral("需要重新登录后才能访问此页面")));
        } else {
            Session::shared().logout();
        }
        QTRY_VERIFY(list->list().isEmpty());
        QCOMPARE(list->msgtable()->numberOfRows(0), 0);
        QVERIFY(m_vc->list().isEmpty());
        QCOMPARE(rows(), 0);
        // A tap on where a row was, on an empty table, must push nothing. The list stays on top.
        list->msgtable()->selectRow({0, 0});
        QCOMPARE(m_stack->topViewController(), list);
    }

    // The login ends while a conversation list is still loading and another screen, shown over it, has
    // its own spinner up: emptying the list leaves that spinner alone.
    void loginEndLeavesAnotherScreensHud() {
        open(true);
        m_portal->reply(
            kNotic, conversations({replies::conversation("801", QStringLiteral("上官小红"), "10087", "一")}).held());
        auto* list = new MyMsgListVC;
        m_stack->push(list, false);
        QTRY_COMPARE(m_portal->count(kNotic), 1);
        QVERIFY(list->pagedList()->isLoading());
        platform::Screen* other = titledScreen(QStringLiteral("别处"));
        m_stack->push(other, false);
        // The HUD belongs to the other screen, which is pushed over the list.
        ProgressHud::showFor(other);
        QVERIFY(ProgressHud::isShown());
        Session::shared().logout();
        // Logging out while the list loads does not hide the other screen's HUD.
        QVERIFY(ProgressHud::isShown());
        QVERIFY(m_portal->release(kNotic));
        // The late reply is dropped, and leaves that spinner alone too.
        QTRY_VERIFY(!list->pagedList()->isLoading());
        QVERIFY(ProgressHud::isShown());
        QVERIFY(list->list().isEmpty());
    }

    void otherRefusal() {
        open(true);
        // Status -1 with another text: a refusal that is not read as an expired login.
        m_portal->reply(kList, refusal(QStringLiteral("没有权限"), -1));
        tapTab(MyVC::TagReplies);
        {
            ProgressHud::Look look = ProgressHud::Look::Spinner;
            QVERIFY(uitest::waitForHudText(QStringLiteral("没有权限"), &look));
            QCOMPARE(look, ProgressHud::Look::Error);
        }
        QCOMPARE(m_vc->header()->label(QStringLiteral("myuser"))->text(), QStringLiteral("游客"));
        QVERIFY(!m_vc->threadtable()->dataSource());
        // Unlike an expired login, a plain refusal shows its own text and opens no container.
        QVERIFY(!m_vc->container());
        // A later list reply attaches the table again.
        m_portal->reply(kList, page({5, 6}));
        tapTab(MyVC::TagThreads);
        QTRY_COMPARE(rows(), 2);
        QVERIFY(m_vc->threadtable()->dataSource());
    }

    // A refused further page: the screen's own display, and the next "查看更多" asks for that page again.
    void refusedPageIsAskedAgain() {
        open(true);
        m_portal->reply(kList, {page({1, 2}), refusal(QStringLiteral("没有权限")), page({3, 4})});
        tapTab(MyVC::TagThreads);
        QTRY_COMPARE(rows(), 2);
        QTRY_VERIFY(!ProgressHud::isShown());
        // The button pointer is kept and clicked directly both times, so the second click uses the
        // same button without looking the footer up again after the table was detached.
        QAbstractButton* more = moreButton();
        QVERIFY(more);
        more->click();
        QVERIFY(uitest::waitForHudText(QStringLiteral("没有权限")));
        QVERIFY(!m_vc->threadtable()->dataSource());
        more->click();
        // The refused page 2 did not move the counter, so it is asked for again and its rows then
        // append.
        QTRY_COMPARE(listRequests(), (QStringList{"0/1", "0/2", "0/2"}));
        QTRY_COMPARE(rows(), 4);
        QVERIFY(m_vc->threadtable()->dataSource());
    }

    // The user centre's list is not pulled.
    void noPullToRefresh() {
        open(true);
        // The paged list has no refresh control, and the table has no pull view child.
        QVERIFY(!m_vc->pagedList()->refreshControl());
        QVERIFY(!m_vc->threadtable()->findChild<platform::PullToRefresh*>());
    }

    // Replies of the wrong shape read as an empty page.
    void wrongKinds_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("rows");
        // An object in place of the array, or no array at all, gives 0 rows. The string status "1"
        // in the second case still reads as a reply, not a refusal.
        QTest::newRow("activities an object") << QByteArray(R"({"status":1,"activities":{"a":1}})") << 0;
        QTest::newRow("activities missing") << QByteArray(R"({"status":"1"})") << 0;
        // Only the one object element becomes a row. A row whose fields have the wrong kinds is
        // still kept as one row.
        QTest::newRow("elements not objects") << QByteArray(R"({"status":1,"activities":[1,"x",[],{"id":"5"}]})") << 1;
        QTest::newRow("fields of wrong kinds")
            << QByteArray(R"({"status":1,"activities":[{"id":[],"title":{},"text":7,"views":null}]})") << 1;
    }

    void wrongKinds() {
        QFETCH(QByteArray, body);
        QFETCH(int, rows);
        open(true);
        m_portal->reply(kList, Reply::json(body));
        tapTab(MyVC::TagThreads);
        QTRY_COMPARE(m_portal->count(kList), 1);
        settle();
        QTRY_VERIFY(!ProgressHud::isShown());
        QCOMPARE(this->rows(), rows);
        // Each kept row must still produce a cell, so fields of the wrong kind do not stop the
        // cell from being built.
        for (int row = 0; row < rows; ++row)
            QVERIFY(m_vc->threadtable()->cellForRow({0, row}));
    }

    // ---- rows and taps

    void threadRows() {
        const QJsonObject withSummary =
            replies::thread(1).set("text", replies::encoded(QStringLiteral("银杏已经黄了大半，周六上午人不多。")));
        const QJsonObject withoutSummary = replies::thread(2).drop("text");
        // Queued before open(), so the first load after the page appears returns these two rows
        // instead of init's three.
        m_portal->reply(kList, Reply::json(replies::portal(QJsonArray{withSummary, withoutSummary})));
        open(true);
        platform::TableView* table = m_vc->threadtable();
        QCOMPARE(table->numberOfRows(0), 2);
        auto* cell = qobject_cast<ThreadListCell*>(table->cellForRow({0, 0}));
        QVERIFY(cell);
        QCOMPARE(cell->title()->text(), QStringLiteral("帖子1"));
        QCOMPARE(cell->about()->text(), QStringLiteral("银杏已经黄了大半，周六上午人不多。"));
        QCOMPARE(cell->authorname()->text(), QStringLiteral("作者1"));
        QCOMPARE(cell->posttime()->text(), QStringLiteral("发表于2014-03-02 10:20"));
        QCOMPARE(cell->viewnum()->text(), QStringLiteral("查看:101"));
        QCOMPARE(cell->relpaynum()->text(), QStringLiteral("回复:1"));
        // The avatar URL asks for the author's picture at the middle size.
        QCOMPARE(cell->avtar()->imageUrl().query(), QStringLiteral("uid=501&size=middle"));
        // The avatar is not a button here.
        if (cell->showUserinfo())
            uitest::tap(cell->showUserinfo());
        // The avatar tap, if any, leaves the user centre on top.
        QCOMPARE(m_stack->topViewController(), m_vc.data());
        // Heights: title (18) plus text (14) at 280 wide, plus 130; no text, no text height.
        ThreadListItem first = ThreadListItem::fromJson(withSummary, ThreadListItem::Source::Thread);
        ThreadListCell::measure(first);
        QVERIFY(first.summaryHeight > 0);
        QCOMPARE(table->rectForRow({0, 0}).height(), qreal(first.titleHeight + first.summaryHeight + 130));
        ThreadListItem second = ThreadListItem::fromJson(withoutSummary, ThreadListItem::Source::Thread);
        ThreadListCell::measure(second);
        QCOMPARE(table->rectForRow({0, 1}).height(), qreal(second.titleHeight + 130));

        // A tap opens the forum reader with the title and the thread id only.
        table->selectRow({0, 1});
        auto* reader = qobject_cast<ThreadDetailVC*>(m_stack->topViewController());
        QVERIFY(reader);
        QCOMPARE(reader->title(), QStringLiteral("帖子2"));
        QCOMPARE(reader->tid(), QStringLiteral("2"));
        // The reader gets no forum id from this list, only the title and the thread id.
        QVERIFY(reader->fid().isNull());
        QVERIFY(reader->hidesBottomBarWhenPushed());
    }

    void friendRowsOpenTheFriendsPage() {
        open(true);
        m_portal->reply(kList,
                        Reply::json(QJsonObject{{"status", 1},
                                                {"activities", QJsonArray{friendRow(7, QStringLiteral("阿青")),
                                                                          friendRow(3, QStringLiteral("zhoulin"))}}}));
        tapTab(MyVC::TagFriends);
        QTRY_COMPARE(rows(), 2);
        platform::TableView* table = m_vc->threadtable();
        auto* cell = qobject_cast<MyFriendListCell*>(table->cellForRow({0, 0}));
        QVERIFY(cell);
        QCOMPARE(cell->friendName()->text(), QStringLiteral("阿青"));
        QCOMPARE(cell->timeymd()->text(), QStringLiteral("于2012-05-01加为好友"));
        // The friend's avatar is built from fuid 7.
        QCOMPARE(cell->avatar()->imageUrl().query(), QStringLiteral("uid=7&size=middle"));
        // Friend rows have a fixed height, unlike thread rows.
        QCOMPARE(table->rectForRow({0, 1}).height(), qreal(MyFriendListCell::kRowHeight));

        // The friend's header reply is queued before the tap, because the pushed MyVC asks for its
        // member info as soon as it appears.
        m_portal->reply(kInfo, infoReply(QStringLiteral("7"), QStringLiteral("阿青")));
        table->selectRow({0, 0});
        auto* page = qobject_cast<MyVC*>(m_stack->topViewController());
        QVERIFY(page);
        QCOMPARE(page->uid(), QStringLiteral("7"));
        QCOMPARE(page->targetusername(), QStringLiteral("阿青"));
        // The title for a friend's page starts with "好友", unlike open()'s "查看…的信息" title for a
        // member page.
        QCOMPARE(page->title(), QStringLiteral("好友阿青的信息"));
        QVERIFY(page->hidesBottomBarWhenPushed());
        // The friend's page offers the member actions.
        QTRY_VERIFY(page->navigationItem().rightItem());
    }

    // Thread rows and friend rows alike stand on the white card and keep their look under a finger.
    void rowsStandOnTheCard_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QJsonArray>("rows");
        // Each case gives two rows, so row 1 is a cell below the first.
        QTest::newRow("threads") << int(MyVC::TagThreads) << QJsonArray{replies::thread(1), replies::thread(2)};
        QTest::newRow("friends") << int(MyVC::TagFriends)
                                 << QJsonArray{friendRow(7, QStringLiteral("阿青")),
                                               friendRow(3, QStringLiteral("zhoulin"))};
    }

    void rowsStandOnTheCard() {
        QFETCH(int, tab);
        QFETCH(QJsonArray, rows);
        open(true);
        m_portal->reply(kList, Reply::json(QJsonObject{{"status", 1}, {"activities", rows}}));
        tapTab(tab);
        QTRY_COMPARE(this->rows(), 2);
        platform::TableView* table = m_vc->threadtable();
        platform::TableViewCell* cell = table->cellForRow({0, 1});
        QVERIFY(cell);
        auto* card = qobject_cast<platform::StretchedImageView*>(cell->backgroundView());
        QVERIFY(card);
        QCOMPARE(card->imageName(), QStringLiteral("table_bg_w.png"));
        // The card image is stretched with these cap insets: 10 at the top and 3 at the bottom.
        QCOMPARE(card->capInsets(), (platform::EdgeInsets{10, 0, 3, 0}));
        // With no selection style, pressing the row does not change its look. The image comparison
        // below depends on that.
        QCOMPARE(cell->selectionStyle(), platform::TableViewCell::SelectionStyle::None);

        // A finger on the row: it is pressed, and looks as it did.
        const QImage before = cell->grab().toImage();
        // The press goes to the table in table coordinates, at the centre of the row.
        const QPoint centre = cell->mapTo(table, cell->rect().center());
        QTest::mousePress(table, Qt::LeftButton, {}, centre);
        QVERIFY(cell->isHighlighted());
        QCOMPARE(cell->grab().toImage(), before);
        QTest::mouseRelease(table, Qt::LeftButton, {}, centre);
        // Releasing completes the tap, so some screen is pushed over the user centre.
        QTRY_VERIFY(m_stack->topViewController() != m_vc.data());
    }

    // ---- the conversation list

    // The messages and the coupons: each button pushes its list with its title, the tab bar hidden and the
    // back item set, and the list loads.
    void headerButtonsOpenTheirLists_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("key");
        // Each row names the button's tag, the class of the pushed screen, its title, and the
        // portal key it loads from. The coupon list loads from its own path.
        QTest::newRow("messages") << int(MyVC::TagMessages) << "MyMsgListVC"
                                  << "消息" << kNotic;
        QTest::newRow("coupons") << int(MyVC::TagCoupons) << "TgMyCouponVC"
                                 << "我的团购券"
                                 << "/api/app_mycoupon.php";
    }

    void headerButtonsOpenTheirLists() {
        QFETCH(int, tag);
        QFETCH(QString, screen);
        QFETCH(QString, title);
        QFETCH(QString, key);
        // Both lists get an empty, successful reply, so neither load ends in an error or an alert.
        m_portal->reply(kNotic, conversations({}));
        m_portal->reply(QStringLiteral("/api/app_mycoupon.php"),
                        Reply::json(QJsonObject{{"error", "0"}, {"data", QJsonArray{}}}));
        open(true);
        uitest::tap(m_vc->header()->button(tag));
        platform::Screen* list = m_stack->topViewController();
        QVERIFY(list != m_vc.data());
        // The pushed screen is checked by class name, because the coupon screen's type is not used
        // here.
        QCOMPARE(QString::fromLatin1(list->metaObject()->className()), screen);
        QCOMPARE(list->title(), title);
        QVERIFY(list->hidesBottomBarWhenPushed());
        // The user centre's back item uses the left arrow image.
        QCOMPARE(m_vc->navigationItem().backItem()->backgroundImageName(), QStringLiteral("btn_navleft.png"));
        QTRY_COMPARE(m_portal->count(key), 1);
        QTRY_VERIFY(!ProgressHud::isShown());
        // The successful empty load raised no alert.
        QVERIFY(!uitest::currentAlert());
    }

    void conversationList() {
        const QString longText =
            QStringLiteral("红色外套，就在售票处旁边。我们先去北门的早餐店吃点东西，然后再沿着江边一路往南走，"
                           "最后从东门出来坐公交回去。");
        m_portal->reply(
            kNotic, conversations({replies::conversation("801", QStringLiteral("上官小红"), "10087", longText),
                                   replies::conversation("802", QStringLiteral("zhoulin"), "3", QStringLiteral("收到")),
                                   QJsonObject{{"id", "803"}, {"author", "摄影爱好者张"}, {"title", "%%%"}}}));
        auto* list = new MyMsgListVC;
        list->setTitle(QStringLiteral("消息"));
        m_stack->push(list, false);
        QTRY_COMPARE(list->msgtable()->numberOfRows(0), 3);
        QTRY_VERIFY(!ProgressHud::isShown());
        const FakePortal::Recorded sent = m_portal->last(kNotic);
        QCOMPARE(sent.formMap.value(QStringLiteral("uid")), QStringLiteral("12"));
        QCOMPARE(sent.formMap.value(QStringLiteral("username")), QStringLiteral("欧阳小明"));
        QCOMPARE(sent.formMap.value(QStringLiteral("token")), QStringLiteral("tok12"));
        // The conversation request carries only the login's three fields, named uid, username and
        // token, unlike readmyinfo's m-prefixed fields.
        QCOMPARE(sent.formMap.size(), 3);

        auto* cell = qobject_cast<MyMsgListCell*>(list->msgtable()->cellForRow({0, 0}));
        QVERIFY(cell);
        QCOMPARE(cell->sendUsername()->text(), QStringLiteral("上官小红"));
        QCOMPARE(cell->timeymd()->text(), QStringLiteral("2026-11-29 08:06"));
        QCOMPARE(cell->title()->text(), longText);
        // A row's height is its title's measured height plus 67. The longer text must measure
        // taller than "收到".
        QCOMPARE(list->msgtable()->rectForRow({0, 0}).height(), qreal(MyMsgListCell::titleHeight(longText) + 67));
        QVERIFY(MyMsgListCell::titleHeight(longText) > MyMsgListCell::titleHeight(QStringLiteral("收到")));
        // A title that decodes to nothing: an empty label and 67 points.
        auto* empty = qobject_cast<MyMsgListCell*>(list->msgtable()->cellForRow({0, 2}));
        QCOMPARE(empty->title()->text(), QString());
        QCOMPARE(list->msgtable()->rectForRow({0, 2}).height(), 67.0);

        list->msgtable()->selectRow({0, 1});
        auto* conversation = qobject_cast<MyMsgDetailVC*>(m_stack->topViewController());
        QVERIFY(conversation);
        QCOMPARE(conversation->plid(), QStringLiteral("802"));
        QCOMPARE(conversation->frienduid(), QStringLiteral("3"));
        QCOMPARE(conversation->title(), QStringLiteral("与zhoulin的往来消息"));
        QVERIFY(conversation->hidesBottomBarWhenPushed());
        // The back item shows the list's title set above.
        QCOMPARE(list->navigationItem().backItem()->title(), QStringLiteral("消息"));
    }

    // A message of thousands of characters keeps its row to a few lines ending in "…"; the row after it
    // shows on the same screen.
    void longMessageKeepsItsRowShort() {
        // The phrase repeated 150 times makes a message thousands of characters long.
        const QString text = QStringLiteral("我们先去北门的早餐店吃点东西，然后再沿着江边一路往南走。").repeated(150);
        m_portal->reply(kNotic, conversations({replies::conversation("801", QStringLiteral("上官小红"), "10087", text),
                                               replies::conversation("802", QStringLiteral("zhoulin"), "3",
                                                                     QStringLiteral("收到"))}));
        auto* list = new MyMsgListVC;
        m_stack->push(list, false);
        QTRY_COMPARE(list->msgtable()->numberOfRows(0), 2);
        // The second row starts within the table's height, so the first row did not grow with its
        // text.
        QVERIFY(list->msgtable()->rectForRow({0, 1}).top() < list->msgtable()->height());
        auto* cell = qobject_cast<MyMsgListCell*>(list->msgtable()->cellForRow({0, 0}));
        QVERIFY(cell);
        auto* label = qobject_cast<platform::ElidedLabel*>(cell->title());
        QVERIFY(label);
        QVERIFY(label->shownLines().size() > 1);
        // The label shows the text's start over more than one line, with "…" at the end.
        QVERIFY(text.startsWith(label->shownLines().constFirst()));
        QVERIFY(label->shownText().endsWith(QChar(0x2026)));
        // Runs the shared layout check over the row and reports any findings under "row".
        const QStringList faults = layoutcheck::findings(cell);
        QVERIFY2(faults.isEmpty(), qPrintable(layoutcheck::report(QStringLiteral("row"), faults)));
    }

    void conversationListRefresh() {
        // The first load gets one row, the first refresh gets a 502, and the second refresh gets
        // two rows with status 0.
        m_portal->reply(kNotic, {conversations({replies::conversation("801", "上官小红", "10087", "一")}),
                                 Reply::json(QByteArray("{}"), 502),
                                 conversations({replies::conversation("801", "上官小红", "10087", "一"),
                                                replies::conversation("802", "zhoulin", "3", "二")},
                                               0)});
        auto* list = new MyMsgListVC;
        m_stack->push(list, false);
        QTRY_COMPARE(list->msgtable()->numberOfRows(0), 1);
        QTRY_VERIFY(!ProgressHud::isShown());
        // The refresh control is drawn in the app's orange.
        QCOMPARE(list->refreshControl()->bodyColor(), appcolors::appOrange());
        // A failed refresh says so and keeps the rows.
        list->refreshControl()->beginRefreshing();
        QVERIFY(uitest::waitForHudText(QStringLiteral("无法获取数据,请检查网络或重试")));
        QCOMPARE(list->msgtable()->numberOfRows(0), 1);
        // A refresh replaces the rows, whatever the status, and the control comes to rest.
        QTRY_VERIFY(!list->refreshControl()->isRefreshing());
        list->refreshControl()->beginRefreshing();
        QTRY_COMPARE(list->msgtable()->numberOfRows(0), 2);
        QTRY_VERIFY(!list->refreshControl()->isRefreshing());
        // One request for the first load and one for each refresh.
        QCOMPARE(m_portal->count(kNotic), 3);
    }

    void conversationListLoggedOut() {
        // Clearing the defaults removes the stored login.
        platform::UserDefaults::standard().clear();
        auto* list = new MyMsgListVC;
        m_stack->push(list, false);
        QTRY_VERIFY(uitest::currentAlert());
        QCOMPARE(uitest::currentAlert()->message(), QStringLiteral("请登录后操作"));
        QVERIFY(!ProgressHud::isShown());
        // Without a login the list alerts, shows no HUD, and sends no request.
        QCOMPARE(m_portal->count(kNotic), 0);
        QCOMPARE(list->msgtable()->numberOfRows(0), 0);
    }

    // ---- against the sample portal

    void samplePortal() {
        SamplePortal sample(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        QVERIFY(sample.start(0));
        // Points the forum base URL at the sample portal, so the screens' requests reach it.
        Config::instance().forumBaseUrl = sample.baseUrl();
        // A login that matches a member of the sample data.
        storeLogin(QStringLiteral("10086"), QStringLiteral("欧阳小明"),
                   QStringLiteral("5f2b8c1e9a7d4e3b8c6a1f0e2d4b6a8c"));
        m_vc = new MyVC;
        showAsRoot(m_vc);
        QTRY_COMPARE(m_vc->header()->label(QStringLiteral("myuser"))->text(), QStringLiteral("欧阳小明"));
        // The header's thread count, from btn1num. The first page shows at most 10 rows, so 25
        // threads would show 10 and 4 would show 4.
        const int threads = m_vc->header()->label(QStringLiteral("btn1num"))->text().toInt();
        QTRY_COMPARE(rows(), std::min(threads, 10));
        QTRY_VERIFY(!ProgressHud::isShown());
        tapTab(MyVC::TagFavourites);
        // The sample data has three favourites and three friends for this member.
        QTRY_COMPARE(rows(), 3);
        tapTab(MyVC::TagFriends);
        QTRY_COMPARE(rows(), 3);
        auto* cell = qobject_cast<MyFriendListCell*>(m_vc->threadtable()->cellForRow({0, 0}));
        QCOMPARE(cell->friendName()->text(), QStringLiteral("上官小红"));
        QTRY_VERIFY(!ProgressHud::isShown());

        // A friend's page: threads and replies only.
        m_vc->threadtable()->selectRow({0, 0});
        auto* friendPage = qobject_cast<MyVC*>(m_stack->topViewController());
        QVERIFY(friendPage);
        // The friend's page loads its own header and a non-empty first tab.
        QTRY_COMPARE(friendPage->header()->label(QStringLiteral("myuser"))->text(), QStringLiteral("上官小红"));
        QTRY_VERIFY(friendPage->threadtable()->numberOfRows(0) > 0);
        // Pops without animation, back to the member's own page.
        m_stack->pop(false);

        // The conversations.
        QTRY_VERIFY(!ProgressHud::isShown());
        // Presses the messages button through the screen's handler instead of a tap.
        m_vc->buttonPressed(MyVC::TagMessages);
        auto* list = qobject_cast<MyMsgListVC*>(m_stack->topViewController());
        QVERIFY(list);
        QTRY_COMPARE(list->msgtable()->numberOfRows(0), 3);
        auto* first = qobject_cast<MyMsgListCell*>(list->msgtable()->cellForRow({0, 0}));
        QCOMPARE(first->sendUsername()->text(), QStringLiteral("上官小红"));
        QCOMPARE(first->title()->text(), QStringLiteral("红色外套，就在售票处旁边。"));
        list->msgtable()->selectRow({0, 0});
        auto* conversation = qobject_cast<MyMsgDetailVC*>(m_stack->topViewController());
        QVERIFY(conversation);
        // The sample conversation holds five bubbles.
        QTRY_COMPARE(conversation->bubbleData().size(), 5);
    }

    // ---- what every list shares, over the conversation list

    void sharedCases_data() { pagedlistcases::addRows(MessageListProbe()); }
    void sharedCases() { pagedlistcases::run(MessageListProbe(), *this); }
};

// Builds the test's main(), which runs every private slot in turn, each between init() and
// cleanup().
QTEST_MAIN(TestUserLists)
#include "tst_user_lists.moc"
