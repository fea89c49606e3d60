// The thread list of a board: its three senders of "readtid" with their queries and forms, the replies
// by status, the sort menu, row and avatar taps and row heights; then what it shares with every paged
// list, run with its own texts, its board id and its sort as the reload.

#include <QtTest>

#include <QAbstractButton>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QJsonArray>
#include <QJsonDocument>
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
#include "app/forum/ThreadListVC.h"
#include "app/user/MyVC.h"
#include "common/AppColors.h"
#include "core/Config.h"
#include "core/Request.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/NavigationBar.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/Window.h"
#include "platform/services/Base64.h"
#include "platform/services/Device.h"
#include "platform/services/TextMeasurer.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/ElidedLabel.h"
#include "platform/views/ImageView.h"
#include "platform/views/Labels.h"
#include "platform/views/PullToRefresh.h"

using platform::NotificationBanner;
using Reply = FakePortal::Reply;
using replies::encoded;

namespace {

// Key under which the fake portal scripts, counts and records requests for the readtid function;
// every sender of the list uses it.
const QString kReadtid = QStringLiteral("plugin:readtid");
// The app key the client sends in its load-more and sort forms, as queryAndForm expects.
const QString kAppKey = ListScreenFixture::kAppKey;
// Board name used as the title; it also comes back as the back item's title and, followed by " ▾",
// as the title text.
const QString kBoard = QStringLiteral("本地生活");

// A board as the board list opens it, for the cases every paged list shares; a sort is its reload.
class ThreadListProbe : public PagedListProbe {
public:
    // The shared cases script and read this list's requests under readtid.
    QString key() const override { return kReadtid; }
    // A readtid reply listing the threads with these ids.
    Reply rows(const QList<int>& ids) const override { return Reply::json(replies::threads(ids)); }
    // Set up like open() below, for board 17 under parent 3, so the shared cases see the board a
    // board list would push.
    platform::Screen* create() const override {
        auto* list = new ThreadListVC;
        list->setTitle(kBoard);
        list->setFid(QStringLiteral("17"));
        list->setFup(QStringLiteral("3"));
        return list;
    }
    PagedListCore* list(platform::Screen* screen) const override { return of(screen)->pagedList(); }
    QStringList ids(platform::Screen* screen) const override {
        // Ids are read from the screen's items, not from its table rows.
        return ListScreenFixture::idsOf(of(screen)->list(), &ThreadListItem::id);
    }
    // The three texts this list shows when its first load fails, in the order the shared cases
    // compare them.
    FirstLoadFailure firstLoadFailure() const override {
        return {QStringLiteral("哎呀,系统有一些错误"), QStringLiteral("请检查网络或重试一下!"),
                QStringLiteral("谢谢！")};
    }
    std::function<void(platform::Screen*)> reload() const override {
        // For this list a reload means choosing the newest-thread sort, which goes back to page 1,
        // as sortEntryReplacesTheRows shows.
        return [](platform::Screen* screen) { of(screen)->clickCatButton(ThreadListVC::kSortNewestThread); };
    }
    bool setBoardId(platform::Screen* screen, const QString& fid) const override {
        of(screen)->setFid(fid);
        return true;
    }

private:
    // Assumes the screen is a ThreadListVC, as create() makes.
    static ThreadListVC* of(platform::Screen* screen) { return static_cast<ThreadListVC*>(screen); }
};

} // namespace

// ListScreenFixture supplies the fake portal m_portal, the navigation stack, and helpers such as
// endLoads, idsOf, formOf and bannerTitles used below.
class TestThreadList : public QObject, public ListScreenFixture {
    Q_OBJECT

private:
    // A QPointer, so it reads null once the stack has deleted the list.
    QPointer<ThreadListVC> m_vc;

    // The board list pushes the thread list with the board's name, id and parent id.
    ThreadListVC* open(const QString& fid = QStringLiteral("17"), const QString& fup = QStringLiteral("3")) {
        // Sets the fields the board list sets, then pushes without animation; fup may be a null
        // QString.
        m_vc = new ThreadListVC;
        m_vc->setTitle(kBoard);
        m_vc->setFid(fid);
        m_vc->setFup(fup);
        m_vc->setHidesBottomBarWhenPushed(true);
        m_stack->push(m_vc, false);
        return m_vc;
    }

    // Opens a board whose first load shows threads 1 to 3.
    ThreadListVC* openLoaded() {
        // The first load is scripted before the push so that it receives threads 1 to 3.
        m_portal->enqueue(kReadtid, Reply::json(replies::threads({1, 2, 3})));
        open();
        // A timeout only warns; the callers' own checks then report what went wrong.
        if (!testwait::until([&] { return m_vc->threadtable()->numberOfRows(0) == 3; }))
            qWarning("the first load showed no rows");
        return m_vc;
    }

    QStringList ids() const { return idsOf(m_vc->list(), &ThreadListItem::id); }

    ThreadListCell* cellAt(int row) const {
        // May be null before the row's cell exists, which is why tests wait on cellAt with
        // QTRY_VERIFY.
        return qobject_cast<ThreadListCell*>(m_vc->threadtable()->cellForRow({0, row}));
    }

    QAbstractButton* titleButton() const {
        QWidget* view = m_vc->navigationItem().titleView();
        return view ? view->findChild<QAbstractButton*>(QStringLiteral("navTitleButton")) : nullptr;
    }

    QAbstractButton* sortButton(int tag) const {
        // Sort buttons are named by tag, from sortButton120 to sortButton122.
        return m_vc->menucat()->findChild<QAbstractButton*>(QStringLiteral("sortButton%1").arg(tag));
    }

    // One sender by name; returns once its load has ended.
    void step(const QString& name) {
        // A name like "sort121" clicks sortButton(121), taking the digits after "sort"; a name
        // matching none of the three forms starts nothing.
        endLoads(m_vc->pagedList(), [this, &name] {
            if (name == QLatin1String("more"))
                m_vc->updateTableRows();
            else if (name == QLatin1String("refresh"))
                m_vc->pagedList()->refreshControl()->beginRefreshing();
            else if (name.startsWith(QLatin1String("sort")))
                sortButton(name.mid(4).toInt())->click();
        });
    }

    // The first load has ended.
    void waitForTheFirstLoad() { QTRY_VERIFY(m_vc->pagedList() && !m_vc->pagedList()->isLoading()); }

private Q_SLOTS:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // ---- requests

    void queryAndForm_data() {
        // Each row gives the board ids, a login state and the senders to run, then the query
        // values and decoded form fields that the last readtid request must carry.
        QTest::addColumn<QString>("fid");
        QTest::addColumn<QString>("fup");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("fidSent");
        QTest::addColumn<QString>("fupSent");
        QTest::addColumn<QString>("pageSent");
        QTest::addColumn<QString>("typeSent");
        QTest::addColumn<QStringList>("form");

        // The token and name hold '+' and a space, which form encoding has to escape, so matching
        // them checks that the escaping holds both ways.
        const QStringList login = {"token=tok+en", "uid=12", "username=张 三"};
        // Only load-more and sort send these client fields; first loads and refreshes leave them
        // out.
        const QStringList client = {"appkey=" + kAppKey, "nowos=iOS", "nowversion=1.4"};
        // A null QString, which the request sends as "(null)", the same as the unset type.
        const QString none; // the home screen's lists have no parent board
        // Read together, the rows say: a first load sends page 1 with the login fields, if any; a
        // refresh sends page 1 with no form; a load-more sends the next page with client and login
        // fields; a sort sends page 1 with type equal to its tag minus 120, so sort121 sends type
        // 1.
        QTest::newRow("first load, logged out, from home") << "17" << none << false << QStringList() << "17"
                                                           << "(null)"
                                                           << "1"
                                                           << "(null)" << QStringList();
        QTest::newRow("first load, logged in") << "17"
                                               << "3" << true << QStringList() << "17"
                                               << "3"
                                               << "1"
                                               << "(null)" << login;
        QTest::newRow("load-more, logged in") << "17"
                                              << "3" << true << QStringList{"more"} << "17"
                                              << "3"
                                              << "2"
                                              << "(null)" << client + login;
        QTest::newRow("load-more, logged out, from home") << "17" << none << false << QStringList{"more"} << "17"
                                                          << "(null)"
                                                          << "2"
                                                          << "(null)" << client;
        QTest::newRow("refresh, logged in") << "17"
                                            << "3" << true << QStringList{"refresh"} << "17"
                                            << "3"
                                            << "1"
                                            << "(null)" << QStringList();
        QTest::newRow("sort newest thread") << "17"
                                            << "3" << true << QStringList{"sort121"} << "17"
                                            << "3"
                                            << "1"
                                            << "1" << client + login;
        // A refresh keeps the sort's type but still sends no form.
        QTest::newRow("refresh after sort, from home")
            << "17" << none << true << QStringList{"sort121", "refresh"} << "17"
            << "(null)"
            << "1"
            << "1" << QStringList();
        QTest::newRow("load-more after sort") << "17"
                                              << "3" << false << QStringList{"sort121", "more"} << "17"
                                              << "3"
                                              << "2"
                                              << "1" << client;
        // Later pages keep the type the sort chose: sort122 followed by two load-mores sends page
        // 3 with type 2.
        QTest::newRow("sticky, two more pages") << "17"
                                                << "3" << false << QStringList{"sort122", "more", "more"} << "17"
                                                << "3"
                                                << "3"
                                                << "2" << client;
        // A sort after a page goes back to page 1: sort120 sends page 1, type 0.
        QTest::newRow("newest reply after a page") << "17"
                                                   << "3" << false << QStringList{"more", "sort120"} << "17"
                                                   << "3"
                                                   << "1"
                                                   << "0" << client;
        // A space, '&' and '=' inside a value must stay inside it; an unescaped '&' would add
        // query items, which the check on the name list catches.
        QTest::newRow("values escaped") << "17 b&c=d"
                                        << "3&type=9" << false << QStringList() << "17 b&c=d"
                                        << "3&type=9"
                                        << "1"
                                        << "(null)" << QStringList();
    }

    void queryAndForm() {
        QFETCH(QString, fid);
        QFETCH(QString, fup);
        QFETCH(bool, loggedIn);
        QFETCH(QStringList, steps);
        if (loggedIn)
            logInTestMember();
        m_portal->reply(kReadtid, Reply::json(replies::threads({1, 2, 3})));
        open(fid, fup);
        // Steps begin only after the first load has shown its rows, so each step starts from a
        // loaded list.
        QTRY_COMPARE(m_vc->threadtable()->numberOfRows(0), 3);
        for (const QString& name : steps)
            step(name);

        const FakePortal::Recorded sent = m_portal->last(kReadtid);
        QCOMPARE(sent.method, QStringLiteral("POST"));
        QCOMPARE(sent.path, QStringLiteral("/plugin.php"));
        QStringList names;
        // Names are collected in order, so an extra, missing or reordered item fails the
        // comparison below.
        for (const auto& [name, value] : sent.query.queryItems(QUrl::FullyDecoded))
            names << name;
        QCOMPARE(names, (QStringList{"id", "func", "fid", "fup", "page", "type"}));
        QCOMPARE(sent.query.queryItemValue("id", QUrl::FullyDecoded), QStringLiteral("iphone:user"));
        QTEST(sent.query.queryItemValue("fid", QUrl::FullyDecoded), "fidSent");
        QTEST(sent.query.queryItemValue("fup", QUrl::FullyDecoded), "fupSent");
        QTEST(sent.query.queryItemValue("page", QUrl::FullyDecoded), "pageSent");
        QTEST(sent.query.queryItemValue("type", QUrl::FullyDecoded), "typeSent");
        QTEST(formOf(sent), "form");
    }

    // ---- replies

    void statusBySender_data() {
        // Each row names the sender and the status and msg scripted for its reply, then the alert,
        // row count and table state that must follow.
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QJsonValue>("status");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<int>("rowsShown");
        QTest::addColumn<bool>("attached");
        QTest::addColumn<bool>("footer");

        // A refused first load leaves an empty list that can be pulled; a refused page keeps the rows.
        QTest::newRow("first load refused") << "first" << QJsonValue(0) << "该版块不存在"
                                            << "该版块不存在" << 0 << true << false;
        // The status may arrive as a string: "-1" is refused like 0, and "1" is accepted like 1.
        QTest::newRow("first load refused as text") << "first" << QJsonValue("-1") << "请先登录"
                                                    << "请先登录" << 0 << true << false;
        // With an empty or whitespace-only msg, the alert falls back to a fixed network text
        // instead of the msg.
        QTest::newRow("first load refused without msg") << "first" << QJsonValue(0) << ""
                                                        << "无法获取数据,请检查网络或重试" << 0 << true << false;
        QTest::newRow("first load refused with a blank msg") << "first" << QJsonValue(0) << " \n\t "
                                                             << "无法获取数据,请检查网络或重试" << 0 << true << false;
        // Accepted, the first load shows the reply's two threads, 8 and 9.
        QTest::newRow("first load accepted as text") << "first" << QJsonValue("1") << ""
                                                     << "" << 2 << true << true;
        // A refused later page or sort keeps the three rows already shown and alerts with the
        // reply's msg.
        QTest::newRow("load-more refused") << "more" << QJsonValue(0) << "没有权限"
                                           << "没有权限" << 3 << true << true;
        QTest::newRow("sort refused") << "sort121" << QJsonValue(0) << "没有权限"
                                      << "没有权限" << 3 << true << true;
        // A refresh ignores status 0: it shows the two threads and no alert, even when a msg is
        // given.
        QTest::newRow("refresh with status 0") << "refresh" << QJsonValue(0) << "x"
                                               << "" << 2 << true << true;
    }

    void statusBySender() {
        QFETCH(QString, sender);
        QFETCH(QJsonValue, status);
        QFETCH(QString, msg);
        QFETCH(QString, alert);
        QFETCH(int, rowsShown);
        QFETCH(bool, attached);
        QFETCH(bool, footer);

        // The scripted reply always carries threads 8 and 9, so the row count shows whether they
        // were taken.
        const Reply scripted = Reply::json(replies::threads({8, 9}, status, msg));
        if (sender == QLatin1String("first")) {
            m_portal->reply(kReadtid, scripted);
            open();
            waitForTheFirstLoad();
        } else {
            // Every other sender starts from the three rows of openLoaded.
            openLoaded();
            m_portal->reply(kReadtid, scripted);
            step(sender);
        }
        QVERIFY(!platform::ProgressHud::isShown());
        QCOMPARE(m_vc->threadtable()->numberOfRows(0), rowsShown);
        if (alert.isEmpty()) {
            QVERIFY(!uitest::currentAlert());
        } else {
            QVERIFY(uitest::currentAlert());
            QCOMPARE(uitest::currentAlert()->message(), alert);
        }
        // Even a refused first load keeps both the data source and the delegate, while its footer
        // is left off.
        QCOMPARE(m_vc->threadtable()->dataSource() != nullptr, attached);
        QCOMPARE(m_vc->threadtable()->delegate() != nullptr, attached);
        QCOMPARE(m_vc->threadtable()->tableFooterView() != nullptr, footer);
    }

    // A refused further page keeps the rows and says so; the page is asked for again and the list goes on
    // working: a pull, a sort and the next page all show their rows.
    void refusedPageKeepsAWorkingList() {
        openLoaded();
        m_portal->reply(kReadtid, Reply::json(replies::threads({}, 0, QStringLiteral("没有权限"))));
        step(QStringLiteral("more"));
        QVERIFY(uitest::currentAlert());
        QCOMPARE(uitest::currentAlert()->message(), QStringLiteral("没有权限"));
        // The banner is looked for only after the alert has been dismissed.
        QVERIFY(uitest::tapAlertButton(QStringLiteral("确定")));
        QVERIFY(bannerTitles().contains(QStringLiteral("友情提示")));
        QCOMPARE(ids(), idRange(1, 3));
        QCOMPARE(m_vc->threadtable()->numberOfRows(0), 3);
        // The refused page did not count: the list is still on page 1.
        QCOMPARE(m_vc->pagedList()->page(), 1);

        m_portal->reply(kReadtid, Reply::json(replies::threads({6, 7})));
        step(QStringLiteral("refresh"));
        QCOMPARE(ids(), idRange(6, 7));
        QCOMPARE(m_vc->threadtable()->numberOfRows(0), 2);
        m_portal->reply(kReadtid, Reply::json(replies::threads({8})));
        step(QStringLiteral("more"));
        // After the refresh the next page is 2 again, so the refused request left no page count
        // behind.
        QCOMPARE(m_portal->last(kReadtid).query.queryItemValue("page"), QStringLiteral("2"));
        // Thread 8 is appended to 6 and 7, giving three rows.
        QCOMPARE(m_vc->threadtable()->numberOfRows(0), 3);
        m_portal->reply(kReadtid, Reply::json(replies::threads({21, 22})));
        step(QStringLiteral("sort121"));
        // A sort replaces the rows instead of appending to them.
        QCOMPARE(ids(), idRange(21, 22));
        QCOMPARE(m_vc->threadtable()->numberOfRows(0), 2);
    }

    // A reply without a usable list reads as no threads.
    void malformedRepliesShowNoRows_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("activities an object") << QByteArray(R"({"status":1,"activities":{"id":"1"}})");
        QTest::newRow("activities missing") << QByteArray(R"({"status":"1"})");
        QTest::newRow("elements not objects") << QByteArray(R"({"status":1,"activities":[3,"x",null,[]]})");
    }

    void malformedRepliesShowNoRows() {
        QFETCH(QByteArray, body);
        m_portal->reply(kReadtid, Reply::json(body));
        open();
        waitForTheFirstLoad();
        // The table stays attached, with its footer and no alert, so the list reads as empty
        // rather than failed.
        QVERIFY(m_vc->threadtable()->dataSource());
        QVERIFY(m_vc->threadtable()->tableFooterView());
        QCOMPARE(m_vc->threadtable()->numberOfRows(0), 0);
        QVERIFY(m_vc->list().isEmpty());
        QVERIFY(!uitest::currentAlert());
    }

    // ---- sort menu

    // A board name too long for the title is shown smaller, then ends in "…" with the sort marker kept
    // whole after it; the title stays inside its view and the bar.
    void longBoardNameKeepsItsMarker_data() {
        // Three lengths of board name: one that fits, one that fits only in smaller type, and one
        // that must be cut.
        QTest::addColumn<QString>("board");
        QTest::addColumn<bool>("whole");
        QTest::newRow("short") << kBoard << true;
        QTest::newRow("smaller type") << "本城茶馆综合区" << true;
        QTest::newRow("cut") << "本城茶馆·天南海北无所不谈的综合讨论区" << false;
    }

    void longBoardNameKeepsItsMarker() {
        QFETCH(QString, board);
        QFETCH(bool, whole);
        m_portal->reply(kReadtid, Reply::json(replies::threads({1})));
        m_vc = new ThreadListVC;
        m_vc->setTitle(board);
        m_vc->setFid(QStringLiteral("17"));
        m_vc->setHidesBottomBarWhenPushed(true);
        m_stack->push(m_vc, false);
        QTRY_COMPARE(m_vc->threadtable()->numberOfRows(0), 1);
        auto* title = qobject_cast<platform::ElidedLabel*>(m_vc->titlevc());
        QVERIFY(title);
        // The full text is the name plus " ▾"; what is actually drawn can differ and is checked
        // through shownText.
        QCOMPARE(title->text(), board + QStringLiteral(" ▾"));
        QCOMPARE(title->showsWholeText(), whole);
        const QString shown = title->shownText();
        QVERIFY2(shown.endsWith(QStringLiteral(" ▾")), qPrintable(shown));
        // However much is cut, at least the first two characters of the name are kept.
        QVERIFY(shown.startsWith(board.left(2)));
        if (!whole)
            QVERIFY2(shown.endsWith(QStringLiteral("… ▾")), qPrintable(shown));
        // Every name here other than kBoard is long enough to need the smaller type.
        if (board != kBoard)
            QVERIFY(title->shownFont().pixelSize() < title->font().pixelSize());
        QVERIFY(title->rect().contains(title->shownTextRect()));
        // The layout findings for the whole navigation bar must be empty; if they are not, the
        // report names the bar.
        const QStringList faults = layoutcheck::findings(m_stack->navigationBar());
        QVERIFY2(faults.isEmpty(), qPrintable(layoutcheck::report(QStringLiteral("bar"), faults)));
    }

    void sortEntryReplacesTheRows() {
        // Logged in, so the sort's form must carry uid 12 as well as the app key.
        logInTestMember();
        openLoaded();
        QCOMPARE(m_vc->titlevc()->text(), kBoard + QStringLiteral(" ▾"));
        QCOMPARE(m_vc->titlevc()->textFormat(), Qt::PlainText);
        m_portal->reply(kReadtid, Reply::json(replies::threads({4, 5})));
        // A second page comes first, so the sort has five rows to replace.
        step(QStringLiteral("more"));
        QCOMPARE(m_vc->list().size(), 5);

        QVERIFY(!m_vc->isMenuShown());
        titleButton()->click();
        QVERIFY(m_vc->isMenuShown());
        m_portal->reply(kReadtid, Reply::json(replies::threads({21, 22})));
        step(QStringLiteral("sort121"));
        QVERIFY(!m_vc->isMenuShown());
        // The chosen sort's name replaces the board name as the title, without the marker.
        QCOMPARE(m_vc->titlevc()->text(), QStringLiteral("最新发表"));
        QCOMPARE(m_vc->readtype(), QStringLiteral("1"));
        // The sort resets paging: page 1 both in the list and in the request it sent.
        QCOMPARE(m_vc->pagedList()->page(), 1);
        const FakePortal::Recorded sent = m_portal->last(kReadtid);
        QCOMPARE(sent.query.queryItemValue("page"), QStringLiteral("1"));
        QCOMPARE(sent.query.queryItemValue("type"), QStringLiteral("1"));
        QCOMPARE(sent.formMap.value("appkey"), kAppKey);
        QCOMPARE(sent.formMap.value("uid"), QStringLiteral("12"));
        QCOMPARE(ids(), idRange(21, 22));
        QCOMPARE(m_vc->threadtable()->numberOfRows(0), 2);
    }

    void sortMenuEntries() {
        openLoaded();
        QWidget* menu = m_vc->menucat();
        // The menu sits at x 115, y 10, and is 93 wide and 269 high; its three 37-high entries
        // fill only its top 111 points.
        QCOMPARE(menu->geometry(), QRect(115, 10, 93, 269));
        const QStringList texts = {"最新回复", "最新发表", "置顶贴子"};
        for (int i = 0; i < 3; ++i) {
            // Entry i is tagged 120 + i: for i = 2, sortLabel122 holds the third text at QRect(0,
            // 74, 82, 37), and sortButton122 covers exactly that rect.
            auto* label = menu->findChild<QLabel*>(QStringLiteral("sortLabel%1").arg(120 + i));
            QVERIFY(label);
            QCOMPARE(label->text(), texts.at(i));
            QCOMPARE(label->geometry(), QRect(0, 37 * i, 82, 37));
            QCOMPARE(sortButton(120 + i)->geometry(), label->geometry());
        }
    }

    // The menu fades in; closing it hides it at once; a row tap and a pull hide it too.
    void sortMenuShowsAndHides() {
        openLoaded();
        // The fade runs through this opacity effect on the menu.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_vc->menucat()->graphicsEffect());
        QVERIFY(effect);
        titleButton()->click();
        QVERIFY(m_vc->isMenuShown());
        titleButton()->click();
        QVERIFY(!m_vc->isMenuShown());
        // Closing drops the opacity to 0 at once, with no fade out.
        QCOMPARE(effect->opacity(), 0.0);
        titleButton()->click();
        QVERIFY(m_vc->isMenuShown());
        // Opening starts below full opacity and rises to 1, which is the fade in.
        QVERIFY(effect->opacity() < 1.0);
        QTRY_COMPARE(effect->opacity(), 1.0);

        m_vc->pagedList()->refreshControl()->beginRefreshing();
        // Starting a pull closes the menu right away.
        QVERIFY(!m_vc->isMenuShown());
        // The pull is left to finish so that the row tap below does not overlap a refresh.
        QTRY_COMPARE(m_vc->pagedList()->refreshControl()->state(), platform::PullToRefresh::State::Normal);

        titleButton()->click();
        m_vc->threadtable()->selectRow({0, 0});
        QVERIFY(!m_vc->isMenuShown());
    }

    // Below the entries the menu is clear, yet it takes the taps while it is shown.
    void sortMenuTakesTapsBelowItsEntries() {
        openLoaded();
        // In the list's coordinates, x 155 lies inside the menu's 115 to 208, and y 210 lies
        // inside 10 to 279 but below the entries, which end at y 121.
        const QPoint below(115 + 40, 10 + 200);
        titleButton()->click();
        QTRY_COMPARE(static_cast<QGraphicsOpacityEffect*>(m_vc->menucat()->graphicsEffect())->opacity(), 1.0);
        // While the menu is shown it takes the tap: nothing is pushed, no load starts, and readtid
        // has still been asked only once, by the first load.
        QVERIFY(uitest::tapAt(m_vc, below));
        QCOMPARE(m_stack->viewControllers().size(), 2);
        QVERIFY(m_vc->isMenuShown());
        QVERIFY(!m_vc->pagedList()->isLoading());
        QCOMPARE(m_portal->count(kReadtid), 1);

        // Hidden, the same tap reaches the row under it.
        titleButton()->click();
        // The same point once the menu is hidden reaches the row beneath it and opens the reader.
        QVERIFY(uitest::tapAt(m_vc, below));
        QTRY_COMPARE(m_stack->viewControllers().size(), 3);
        QVERIFY(qobject_cast<ThreadDetailVC*>(m_stack->topViewController()));
    }

    // ---- taps

    void rowOpensTheReader_data() { addSystemVersions(); }

    void rowOpensTheReader() {
        // The system version of the current data row, as added by addSystemVersions.
        const double systemVersion = systemVersionOfRow();
        openLoaded();
        platform::BarButtonItem* back = m_vc->navigationItem().backItem();
        QVERIFY(back);
        QCOMPARE(back->title(), kBoard);
        // Below 7.0 the back item has the image btn_navleft.png and the bar takes the app's orange
        // tint; from 7.0 on the back item has no image.
        const QString backImage = systemVersion < 7.0 ? QStringLiteral("btn_navleft.png") : QString();
        QCOMPARE(back->backgroundImageName(), backImage);

        titleButton()->click();
        // Row 1 holds thread 2, so the reader opens with tid "2", title 帖子2 and the list's board
        // 17.
        m_vc->threadtable()->selectRow({0, 1});
        QVERIFY(!m_vc->isMenuShown());
        QTRY_COMPARE(m_stack->viewControllers().size(), 3);
        auto* reader = qobject_cast<ThreadDetailVC*>(m_stack->topViewController());
        QVERIFY(reader);
        QCOMPARE(reader->title(), QStringLiteral("帖子2"));
        QCOMPARE(reader->tid(), QStringLiteral("2"));
        QCOMPARE(reader->fid(), QStringLiteral("17"));
        QVERIFY(reader->hidesBottomBarWhenPushed());
        // Opening the reader leaves the list's back item unchanged.
        QCOMPARE(m_vc->navigationItem().backItem()->title(), kBoard);
        QCOMPARE(m_vc->navigationItem().backItem()->backgroundImageName(), backImage);
        QCOMPARE(m_stack->navigationBar()->tintColor() == appcolors::appOrange(), systemVersion < 7.0);
    }

    // The avatar opens the author's page, once per tap, also from a cell that was filled again.
    void avatarOpensTheAuthorOncePerTap() {
        openLoaded();
        QTRY_VERIFY(cellAt(0));
        // The button's tag is its row number, 0 for the first row.
        QCOMPARE(cellAt(0)->showUserinfo()->property("tag").toInt(), 0);
        QCOMPARE(cellAt(0)->showUserinfo()->text(), QStringLiteral("作者1"));
        uitest::tap(cellAt(0)->showUserinfo());
        QTRY_COMPARE(m_stack->viewControllers().size(), 3);
        auto* page = qobject_cast<MyVC*>(m_stack->topViewController());
        QVERIFY(page);
        // In the scripted replies, the author of thread 1 has uid 501.
        QCOMPARE(page->uid(), QStringLiteral("501"));
        QCOMPARE(page->targetusername(), QStringLiteral("作者1"));
        QCOMPARE(page->title(), QStringLiteral("查看作者1的信息"));
        QVERIFY(page->hidesBottomBarWhenPushed());

        m_stack->pop(false);
        QTRY_COMPARE(m_stack->viewControllers().size(), 2);
        // Three refresh rounds alternate threads 7–9 and 1–3, so the cells are filled again
        // several times before the tap.
        for (int i = 0; i < 3; ++i) {
            m_portal->reply(kReadtid, Reply::json(replies::threads({7, 8, 9})));
            m_vc->pagedList()->refresh();
            QTRY_COMPARE(ids(), idRange(7, 9));
            m_portal->reply(kReadtid, Reply::json(replies::threads({1, 2, 3})));
            m_vc->pagedList()->refresh();
            QTRY_COMPARE(ids(), idRange(1, 3));
        }
        QTRY_VERIFY(cellAt(1));
        // One click on row 1's avatar; after settling, the stack must hold exactly one author
        // page, for 作者2 of thread 2, not one for each time the cell was filled.
        cellAt(1)->showUserinfo()->click();
        QTRY_VERIFY(qobject_cast<MyVC*>(m_stack->topViewController()));
        QVERIFY(settle());
        QCOMPARE(m_stack->viewControllers().size(), 3);
        QCOMPARE(qobject_cast<MyVC*>(m_stack->topViewController())->targetusername(), QStringLiteral("作者2"));
    }

    void postItemOpensTheComposer() {
        openLoaded();
        platform::BarButtonItem* post = m_vc->navigationItem().rightItem();
        QVERIFY(post);
        QCOMPARE(post->title(), QStringLiteral("发贴"));
        post->trigger();
        // Settling lets the push finish before the stack is counted.
        QVERIFY(settle());
        QCOMPARE(m_stack->viewControllers().size(), 3);
        QCOMPARE(m_stack->topViewController()->objectName(), QStringLiteral("ThreadPostVC"));
        QCOMPARE(m_stack->topViewController()->title(), QStringLiteral("发贴"));
    }

    // ---- rows

    void rowHeightAndCell_data() {
        // Each row sets the thread's title and text fields, or leaves one out, and gives the
        // summary the cell should show.
        QTest::addColumn<QJsonValue>("title");
        QTest::addColumn<QJsonValue>("text");
        QTest::addColumn<QString>("summary");

        const QString longTitle =
            QStringLiteral("周末去江边公园散步，顺便看看新开的夜市，大家有什么推荐吗？听说东门那边有家烧烤很不错");
        const QString longSummary =
            QStringLiteral("楼主你好，这家店在老城区东门附近，价格实惠，味道也不错，周末人比较多，建议早点去。"
                           "另外停车不太方便，最好坐公交。");
        QTest::newRow("short") << QJsonValue("天气") << QJsonValue(encoded("晴")) << QStringLiteral("晴");
        QTest::newRow("long") << QJsonValue(longTitle) << QJsonValue(encoded(longSummary)) << longSummary;
        // Text that is not Base64, or whose content is an incomplete percent escape, shows an
        // empty summary.
        QTest::newRow("summary not Base64") << QJsonValue(longTitle) << QJsonValue("not base64!") << QString();
        QTest::newRow("summary with a broken escape")
            << QJsonValue("标题") << QJsonValue(QString::fromLatin1(platform::base64::encode("%E4%B8"))) << QString();
        QTest::newRow("summary missing") << QJsonValue("标题") << QJsonValue(QJsonValue::Undefined) << QString();
        // Without a title, the summary still shows.
        QTest::newRow("title missing") << QJsonValue(QJsonValue::Undefined) << QJsonValue(encoded(longSummary))
                                       << longSummary;
        // A numeric title is shown as its number, and '+' in the summary stays a plus.
        QTest::newRow("title a number") << QJsonValue(2014) << QJsonValue(encoded("a+b c")) << QStringLiteral("a+b c");
    }

    void rowHeightAndCell() {
        QFETCH(QJsonValue, title);
        QFETCH(QJsonValue, text);
        QFETCH(QString, summary);
        // Starts from thread 1's record and swaps in this row's title and text, leaving a field
        // out when the row gives Undefined.
        QJsonObject record = replies::thread(1);
        record.remove("title");
        record.remove("text");
        if (!title.isUndefined())
            record.insert("title", title);
        if (!text.isUndefined())
            record.insert("text", text);
        m_portal->reply(kReadtid, Reply::json(QJsonObject{{"status", 1}, {"activities", QJsonArray{record}}}));
        open();
        QTRY_COMPARE(m_vc->threadtable()->numberOfRows(0), 1);

        // The title the cell should show: a string as it is, the number 2014 as "2014", anything
        // else as empty.
        const QString titleText = title.isString() ? title.toString() : title.isDouble() ? "2014" : QString();
        const int titleHeight = platform::TextMeasurer::heightForText(titleText, platform::systemFont(18), 280);
        const int summaryHeight = platform::TextMeasurer::heightForText(summary, platform::systemFont(14), 280);
        // Row height is the title's height in systemFont(18) plus the summary's height in
        // systemFont(14), both wrapped at 280 wide, plus a fixed 130.
        QCOMPARE(m_vc->threadtable()->rectForRow({0, 0}).height(), qreal(titleHeight + summaryHeight + 130));

        QTRY_VERIFY(cellAt(0));
        ThreadListCell* cell = cellAt(0);
        QCOMPARE(cell->title()->text(), titleText);
        QCOMPARE(cell->about()->text(), summary);
        QCOMPARE(cell->title()->textFormat(), Qt::PlainText);
        QCOMPARE(cell->about()->textFormat(), Qt::PlainText);
        // Stacked from the top: the title sits 11 below the head bar and is 6 taller than its
        // text, the summary sits 5 below the title, and the 303 by 47 foot bar sits 11 below the
        // summary and still inside the cell.
        QCOMPARE(cell->title()->geometry(), QRect(20, cell->headbar()->geometry().bottom() + 11, 280, titleHeight + 6));
        QCOMPARE(cell->about()->geometry(), QRect(20, cell->title()->geometry().bottom() + 5, 280, summaryHeight));
        QCOMPARE(cell->footbar()->geometry(),
                 QRect(cell->headbar()->x(), cell->about()->geometry().bottom() + 11, 303, 47));
        QVERIFY(cell->footbar()->geometry().bottom() < cell->height());
    }

    void cellShowsTheThread() {
        openLoaded();
        // Row 2 is thread 3, checked field by field.
        QTRY_VERIFY(cellAt(2));
        ThreadListCell* cell = cellAt(2);
        QCOMPARE(cell->reuseIdentifier(), QStringLiteral("ThreadCell"));
        QCOMPARE(cell->authorname()->text(), QStringLiteral("作者3"));
        QCOMPARE(cell->posttime()->text(), QStringLiteral("发表于2014-03-04 10:20"));
        QCOMPARE(cell->viewnum()->text(), QStringLiteral("查看:103"));
        QCOMPARE(cell->relpaynum()->text(), QStringLiteral("回复:3"));
        // The base URL's trailing slashes are cut so the avatar URL below joins with a single
        // slash.
        QString base = m_portal->baseUrl().toString();
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        // The avatar comes from the portal's avatar path with the author's uid, 503 for thread 3,
        // and size middle.
        QCOMPARE(cell->avtar()->imageUrl(), QUrl(base + QStringLiteral("/uc_server/avatar.php?uid=503&size=middle")));
        QCOMPARE(cell->selectionStyle(), platform::TableViewCell::SelectionStyle::None);
    }

    // ---- the loader

    // Items come back in the order their lists went in, measured as the cells measure them.
    void loaderHandsBackInOrder() {
        // A 400-item batch with long titles is submitted before a one-item batch, so the small
        // batch could be ready first; the callbacks must still run in submission order.
        QJsonArray big;
        for (int i = 0; i < 400; ++i)
            big.append(
                replies::thread(i).set("title", QStringLiteral("很长的标题，用来让这一批慢一点：第%1帖").arg(i)));
        ThreadListLoader loader;
        QStringList order;
        QList<ThreadListItem> small;
        loader.submit(big, ThreadListItem::Source::Thread,
                      [&order](const QList<ThreadListItem>& items) { order << QString::number(items.size()); });
        loader.submit(QJsonArray{replies::thread(7)}, ThreadListItem::Source::Thread,
                      [&order, &small](const QList<ThreadListItem>& items) {
                          order << QString::number(items.size());
                          small = items;
                      });
        // Right after submitting, both batches are pending and none has been handed back.
        QCOMPARE(loader.pending(), 2);
        QTRY_COMPARE(order, (QStringList{"400", "1"}));
        QCOMPARE(loader.pending(), 0);
        // The handed-back item is already measured: measuring a copy again gives the same heights,
        // and the title height is above zero.
        ThreadListItem expected = small.constFirst();
        ThreadListCell::measure(expected);
        QCOMPARE(small.constFirst().titleHeight, expected.titleHeight);
        QCOMPARE(small.constFirst().summaryHeight, expected.summaryHeight);
        QVERIFY(expected.titleHeight > 0);
    }

    // A loader that goes before its lists are ready hands nothing back.
    void loaderGoneHandsNothingBack() {
        // The flag is shared, so the callback, which captures it by value, still holds it after
        // the loader and the block are gone.
        auto called = std::make_shared<bool>(false);
        {
            ThreadListLoader loader;
            QJsonArray big;
            for (int i = 0; i < 300; ++i)
                big.append(replies::thread(i));
            loader.submit(big, ThreadListItem::Source::Thread,
                          [called](const QList<ThreadListItem>&) { *called = true; });
        }
        // settle(100) lets the event loop run, and the callback must still not have been called.
        QVERIFY(settle(100));
        QVERIFY(!*called);
    }

    // ---- the sample portal

    // A board of the sample portal pages 10 at a time until its list runs out, and sorts.
    void samplePortalBoard() {
        // A real sample portal, started with port 0, is used instead of the fake one, and Config
        // is pointed at it.
        SamplePortal sample(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        QVERIFY(sample.start(0));
        Config::instance().forumBaseUrl = sample.baseUrl();
        // The readtid data file under the sample directory is read to learn board 2's 28 threads,
        // their texts and which of them are sticky.
        QFile file(QStringLiteral(SAMPLE_PORTAL_DATA_DIR "/plugin/readtid.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonArray board = QJsonDocument::fromJson(file.readAll())["boards"]["2"].toArray();
        QCOMPARE(board.size(), 28);
        QHash<QString, QString> texts;
        QStringList sticky;
        for (const QJsonValue& thread : board) {
            texts.insert(thread["id"].toString(), thread["text"].toString());
            if (thread["sticky"].toBool())
                sticky << thread["id"].toString();
        }

        open(QStringLiteral("2"), QStringLiteral("1"));
        // The first load shows the first 10 threads.
        QTRY_COMPARE(m_vc->list().size(), 10);
        // Past the last page the rows stay.
        for (const int expected : {20, 28, 28}) {
            step(QStringLiteral("more"));
            QCOMPARE(m_vc->list().size(), expected);
            QVERIFY(!platform::ProgressHud::isShown());
            if (expected == 28) {
                // At 28, every id is distinct and each item's summary equals the file's text for
                // that id.
                QSet<QString> ids;
                for (const ThreadListItem& item : m_vc->list()) {
                    ids.insert(item.id);
                    QCOMPARE(item.summary, texts.value(item.id));
                }
                QCOMPARE(ids.size(), 28);
            }
        }
        QVERIFY(bannerTitles().contains(QStringLiteral("友情提示")));
        // The page count stays at 3, the last page that had threads.
        QCOMPARE(m_vc->pagedList()->page(), 3);

        step(QStringLiteral("sort122"));
        // The sticky sort shows exactly the sticky threads; both lists are sorted before
        // comparing, since their order is not checked.
        QCOMPARE(m_vc->list().size(), sticky.size());
        QStringList shown = ids();
        shown.sort();
        sticky.sort();
        QCOMPARE(shown, sticky);
        step(QStringLiteral("sort121"));
        QCOMPARE(m_vc->list().size(), 10);
        // The newest-posted sort shows a first page of 10, each thread created no later than the
        // one above it.
        for (int i = 1; i < m_vc->list().size(); ++i)
            QVERIFY(m_vc->list().at(i - 1).createdAt >= m_vc->list().at(i).createdAt);
    }

    // ---- what every paged list does

    void sharedCases_data() { pagedlistcases::addRows(ThreadListProbe()); }
    // The shared paged-list cases run against this list through the probe, with this fixture
    // passed in.
    void sharedCases() { pagedlistcases::run(ThreadListProbe(), *this); }
};

// Builds the application and runs each test slot, with init and cleanup around it.
QTEST_MAIN(TestThreadList)
#include "tst_thread_list.moc"
