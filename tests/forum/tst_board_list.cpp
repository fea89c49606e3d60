// The board list: its "getfid" requests and forms, the reload that a selection of the Forum tab asks
// for, sections, rows and badges, and boards with sub-boards; then what it shares with every list, run
// with its own texts and a banner whose tap loads again.

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <memory>
#include <optional>

#include "FakePortal.h"
#include "ListScreenFixture.h"
#include "PagedListCases.h"
#include "SamplePortal.h"
#include "UiHelpers.h"
#include "app/AppDelegate.h"
#include "app/forum/ForumVC.h"
#include "app/forum/ThreadCell.h"
#include "app/forum/ThreadListVC.h"
#include "common/AppColors.h"
#include "common/UIBadgeView.h"
#include "core/Config.h"
#include "core/Request.h"
#include "platform/screens/NavigationBar.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/TabBarController.h"
#include "platform/screens/Window.h"
#include "platform/services/Device.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/PullToRefresh.h"

using platform::NotificationBanner;
using platform::UserDefaults;
using Reply = FakePortal::Reply;

namespace {

// Tests the forum board list screen against a fake portal that answers each request by key, here
// mostly "plugin:getfid". Each test registers its canned reply on m_portal before the screen is
// shown, because showing it sends the first load, and then waits on the table's sections or rows,
// since replies arrive asynchronously. The stored "forum_isref" value in UserDefaults is shared
// state between the tab bar and every board list, and it decides whether a list that appears again
// reloads. BoardListProbe adapts the screen to the shared paged-list cases run at the end.
const QString kGetfid = QStringLiteral("plugin:getfid");
const QString kFlag = QStringLiteral("forum_isref");

// Builds one board record; styleid, todayposts and fup take any JSON value, so callers can send
// text or numbers, and an undefined styleid leaves the key out entirely, which the "missing"
// styleid row relies on.
QJsonObject board(const QString& name, const QJsonValue& fid, const QJsonValue& styleid = "0",
                  const QJsonValue& todayposts = "3", const QJsonValue& fup = "1") {
    QJsonObject record{{"name", name}, {"fid", fid}, {"fup", fup}, {"todayposts", todayposts}};
    if (!styleid.isUndefined())
        record.insert("styleid", styleid);
    return record;
}

// Two sections: the first holds three boards, the second one board. The first section's second
// board has styleid "1", so row {0, 1} is the board with sub-boards (fid "7") that several tests
// open. The third board uses numbers instead of text for the same fields, and status can be
// varied, as statusIsNotRead does with "0".
QJsonObject boardsReply(const QJsonValue& status = 1) {
    const QJsonArray city = {board("本城新闻", "5", "0", "12"), board("生活百科", "7", "1", "0"),
                             board("二手市场", 9, 0, 48, 1)};
    const QJsonArray leisure = {board("摄影天地", "21", "0", "0", "2")};
    return QJsonObject{{"status", status},
                       {"msg", ""},
                       {"activities", QJsonArray{QJsonObject{{"name", "城市生活"}, {"forum", city}},
                                                 QJsonObject{{"name", "休闲娱乐"}, {"forum", leisure}}}}};
}

// The top-level boards, for the cases every list shares: a row of those cases is a section here, named
// by its id. The board list has no further pages; a reload is what the Forum tab's flag asks for.
class BoardListProbe : public PagedListProbe {
public:
    QString key() const override { return kGetfid; }
    // Each id becomes its own section named by the id and holding a single board whose fid is that
    // id, so ids() can read the ids back from section names.
    Reply rows(const QList<int>& ids) const override {
        QJsonArray sections;
        for (int id : ids)
            sections.append(QJsonObject{{"name", QString::number(id)}, {"forum", QJsonArray{board("版块", id)}}});
        return Reply::json(QJsonObject{{"status", 1}, {"activities", sections}});
    }
    platform::Screen* create() const override { return new ForumVC; }
    PagedListCore* list(platform::Screen* screen) const override { return of(screen)->pagedList(); }
    QStringList ids(platform::Screen* screen) const override {
        // Reads the name of each section in the screen's list, in order, which rows() set to the
        // id.
        return ListScreenFixture::idsOf(of(screen)->list(), &BoardSection::name);
    }
    // Counts sections rather than rows, because each shared-case row is a section here.
    int shown(platform::Screen* screen) const override { return of(screen)->theadtable()->numberOfSections(); }
    // A tap on the banner loads the boards again.
    FirstLoadFailure firstLoadFailure() const override {
        return {QStringLiteral("哎呀,无法获取数据"), QStringLiteral("请检查网络或重试一下!"),
                QStringLiteral("已经重新请求！"), true};
    }
    bool pages() const override { return false; }
    std::function<void(platform::Screen*)> reload() const override {
        // The shared reload goes through getForumList, the same call the reload tests below make
        // directly.
        return [](platform::Screen* screen) { of(screen)->getForumList(); };
    }

private:
    // Unchecked cast; it relies on the screen having come from create().
    static ForumVC* of(platform::Screen* screen) { return static_cast<ForumVC*>(screen); }
};

} // namespace

// ListScreenFixture supplies m_portal, m_stack, showAsRoot, settle, endLoads, formOf and
// bannerTitles used throughout.
class TestBoardList : public QObject, public ListScreenFixture {
    Q_OBJECT

private:
    // A QPointer clears itself when the screen is destroyed, so it cannot dangle between tests.
    QPointer<ForumVC> m_vc;

    // The board list as a tab root, shown without a tab selection (the stored flag is not set).
    ForumVC* show(const QString& postfid = {}, const QString& styleid = {}) {
        m_vc = new ForumVC;
        // postfid and styleid must be set before the screen is shown, since the first load's form
        // is built from them; empty values give the top-level list.
        m_vc->setPostfid(postfid);
        m_vc->setStyleid(styleid);
        showAsRoot(m_vc);
        return m_vc;
    }

    // The reply is registered before show() so the first load is answered with the two sections of
    // boardsReply.
    ForumVC* showLoaded() {
        m_portal->reply(kGetfid, Reply::json(boardsReply()));
        show();
        // On timeout this only warns, so the calling test fails later at its own checks.
        if (!testwait::until([&] { return m_vc->theadtable()->numberOfSections() == 2; }))
            qWarning("the board list showed no sections");
        return m_vc;
    }

    // Runs `action` on the list and returns once the loads it started have ended.
    void loadOf(ForumVC* list, const std::function<void()>& action, int loads = 1) {
        // loads is how many loadEnded events to wait for; the first tab selection passes 2 for the
        // first load and the flag's reload.
        endLoads(list->pagedList(), action, loads);
    }

    ThreadCell* cellAt(ForumVC* list, int section, int row) const {
        // Returns null until the row's cell has been built, which is why callers wrap it in
        // QTRY_VERIFY.
        return qobject_cast<ThreadCell*>(list->theadtable()->cellForRow({section, row}));
    }

private Q_SLOTS:
    // Qt Test runs init before and cleanup after every test function, so each starts with a fresh
    // fixture.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void tabItem() {
        // Built without being shown, so only its title and tab item are checked.
        ForumVC boards;
        QCOMPARE(boards.title(), QStringLiteral("论坛"));
        QCOMPARE(boards.tabBarItem().title, QStringLiteral("论坛"));
        QCOMPARE(boards.tabBarItem().imageName, QStringLiteral("tabbar_bbs_g"));
    }

    // Selecting the tab stores the flag before the board list loads its view: the first load and the
    // reload the flag asks for both go out, and the flag is the text "0" afterwards.
    void firstSelectionOfTheTabLoadsTwice() {
        // Registered before launch so both loads that tab selection causes are answered.
        m_portal->reply(kGetfid, Reply::json(boardsReply()));
        AppDelegate app;
        app.applicationDidFinishLaunchingWithOptions({});
        platform::TabBarController* tabs = app.tabBarController();
        // Tab index 2 holds a navigation stack whose root is the board list.
        auto* stack = qobject_cast<platform::NavigationController*>(tabs->viewControllers().at(2));
        auto* boards = qobject_cast<ForumVC*>(stack->rootViewController());
        QVERIFY(boards);
        loadOf(
            boards, [tabs] { tabs->tapTab(2); }, 2);
        QCOMPARE(m_portal->count(kGetfid), 2);
        const QVariant flag = UserDefaults::standard().object(kFlag);
        // The type is checked as well as the value: after the reload the flag is stored as text,
        // not as a number.
        QCOMPARE(flag.typeId(), QMetaType::QString);
        QCOMPARE(flag.toString(), QStringLiteral("0"));
        QCOMPARE(boards->theadtable()->numberOfSections(), 2);

        // Shown again while the flag is "0": nothing is sent.
        boards->theadtable()->selectRow({0, 0});
        QTRY_COMPARE(stack->viewControllers().size(), 2);
        stack->pop(false);
        QTRY_COMPARE(stack->topViewController(), boards);
        tabs->tapTab(0);
        // settle gives any late request the chance to go out before the count is checked.
        QVERIFY(settle());
        QCOMPARE(m_portal->count(kGetfid), 2);

        // Every selection asks again, once.
        loadOf(boards, [tabs] { tabs->tapTab(2); });
        // The count rises by exactly one, and the second settle confirms no second request
        // follows.
        QCOMPARE(m_portal->count(kGetfid), 3);
        QCOMPARE(UserDefaults::standard().stringForKey(kFlag), QStringLiteral("0"));
        QVERIFY(settle());
        QCOMPARE(m_portal->count(kGetfid), 3);
    }

    // With the flag set while another screen is on top, the next board list to be shown reloads.
    void flagReloadsTheNextBoardListShown() {
        showLoaded();
        // Of the three requests counted at the end, this screen's first load is the first and the
        // sub-board list's first load the second.
        m_vc->theadtable()->selectRow({0, 1}); // a board with sub-boards
        QTRY_COMPARE(m_stack->viewControllers().size(), 2);
        auto* sub = qobject_cast<ForumVC*>(m_stack->topViewController());
        QVERIFY(sub);
        // Its boards are in before one of them is tapped.
        QTRY_COMPARE(sub->theadtable()->numberOfSections(), 2);
        sub->theadtable()->selectRow({0, 0});
        QTRY_COMPARE(m_stack->viewControllers().size(), 3);
        // Stored as a number while the thread list pushed from the sub-board list is on top;
        // popping that thread list makes the sub-board list visible and it reloads.
        UserDefaults::standard().setInteger(kFlag, 1);
        QSignalSpy reloads(sub->pagedList(), &PagedListCore::loadEnded);
        m_stack->pop(false);
        QTRY_COMPARE(reloads.count(), 1);
        QCOMPARE(reloads.at(0).at(0).value<PagedListCore::Load>(), PagedListCore::Load::Reload);
        QCOMPARE(m_portal->count(kGetfid), 3);
        // The reload came from the sub-board list, so it carries that board's fid "7".
        QCOMPARE(m_portal->last(kGetfid).formMap.value("fid"), QStringLiteral("7"));
        QCOMPARE(UserDefaults::standard().stringForKey(kFlag), QStringLiteral("0"));
    }

    // sender picks which load produced the last request; form lists the expected fields as
    // name=value, empty for the top-level list.
    void requestAndForm_data() {
        QTest::addColumn<QString>("postfid");
        QTest::addColumn<QString>("styleid");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QStringList>("form");
        QTest::newRow("top level, first load") << QString() << QString() << "first" << QStringList();
        QTest::newRow("top level, reload") << QString() << QString() << "reload" << QStringList();
        QTest::newRow("top level, refresh") << QString() << QString() << "refresh" << QStringList();
        const QStringList sub = {"fid=7", "styleid=1"};
        QTest::newRow("sub-boards, first load") << "7"
                                                << "1"
                                                << "first" << sub;
        QTest::newRow("sub-boards, reload") << "7"
                                            << "1"
                                            << "reload" << sub;
        QTest::newRow("sub-boards, refresh") << "7"
                                             << "1"
                                             << "refresh" << sub;
        // The fid holds "&" and a space and must come back whole through formOf, so neither
        // character may split or alter the field.
        QTest::newRow("value escaped") << "7&a b"
                                       << "1"
                                       << "first" << QStringList{"fid=7&a b", "styleid=1"};
    }

    // No login and no client parameters, also for a logged-in user; the fields only for sub-boards.
    void requestAndForm() {
        QFETCH(QString, postfid);
        QFETCH(QString, styleid);
        QFETCH(QString, sender);
        // A stored login, to show the request still carries no login fields.
        UserDefaults::standard().setString(QStringLiteral("userid"), QStringLiteral("12"));
        UserDefaults::standard().setString(QStringLiteral("token"), QStringLiteral("tok"));
        m_portal->reply(kGetfid, Reply::json(boardsReply()));
        show(postfid, styleid);
        QTRY_COMPARE(m_vc->theadtable()->numberOfSections(), 2);
        if (sender == QLatin1String("reload"))
            loadOf(m_vc, [this] { m_vc->getForumList(); });
        else if (sender == QLatin1String("refresh"))
            loadOf(m_vc, [this] { m_vc->pagedList()->refreshControl()->beginRefreshing(); });
        // One request for a first load only, two when a reload or pull followed it.
        QCOMPARE(m_portal->count(kGetfid), sender == QLatin1String("first") ? 1 : 2);

        const FakePortal::Recorded sent = m_portal->last(kGetfid);
        QCOMPARE(sent.method, QStringLiteral("POST"));
        QCOMPARE(sent.path, QStringLiteral("/plugin.php"));
        QStringList names;
        // The query names are compared in order, so any extra parameter, such as a login or client
        // field, fails the test.
        for (const auto& [name, value] : sent.query.queryItems())
            names << name;
        QCOMPARE(names, (QStringList{"id", "func"}));
        QTEST(formOf(sent), "form");
    }

    // The board list accepts replies of any label; a later request of another screen still does not.
    void widenedTypesStayWithTheBoardList() {
        const QByteArray boards = QJsonDocument(boardsReply()).toJson(QJsonDocument::Compact);
        m_portal->reply(kGetfid, Reply::text(boards, "*/*"));
        show();
        QTRY_COMPARE(m_vc->theadtable()->numberOfSections(), 2);

        // A different endpoint, sent directly through portal::send rather than through any screen.
        const QString key = QStringLiteral("plugin:homepictext");
        portal::Request other;
        other.path = portal::endpoint::plugin(QStringLiteral("homepictext"));
        // Shared pointers let the callbacks, which run later, write into state the test still
        // reads after sendOther returns.
        auto kind = std::make_shared<std::optional<platform::HttpError::Kind>>();
        auto succeeded = std::make_shared<bool>(false);
        // Both results are reset before each send so a result left over from the previous send
        // cannot satisfy the next wait.
        const auto sendOther = [&] {
            *kind = std::nullopt;
            *succeeded = false;
            portal::send(
                other, this, [succeeded](const QJsonValue&) { *succeeded = true; },
                [kind](const portal::Failure& failure) { *kind = failure.error.kind; });
        };
        m_portal->reply(key, Reply::text(R"({"status":1})", "*/*"));
        sendOther();
        QTRY_VERIFY(kind->has_value());
        QCOMPARE(**kind, platform::HttpError::Kind::ContentType);
        QVERIFY(!*succeeded);

        // The types every request accepts still pass.
        m_portal->reply(key, Reply::text(R"({"status":1})", "text/html"));
        sendOther();
        QTRY_VERIFY(*succeeded);
    }

    void sectionsRowsAndBadges() {
        showLoaded();
        platform::TableView* table = m_vc->theadtable();
        // Three and one rows, matching the two sections of boardsReply.
        QCOMPARE(table->numberOfRows(0), 3);
        QCOMPARE(table->numberOfRows(1), 1);
        QCOMPARE(table->dataSource()->titleForHeader(table, 0), QStringLiteral("城市生活"));
        QCOMPARE(table->dataSource()->titleForHeader(table, 1), QStringLiteral("休闲娱乐"));
        QCOMPARE(table->rectForRow({0, 2}).height(), 60.0);
        QCOMPARE(table->backgroundColor(), QColor(212, 212, 212));
        QWidget* footer = table->tableFooterView();
        QVERIFY(footer);
        QCOMPARE(footer->height(), 30);
        QWidget* footerImage = footer->findChild<QWidget*>(QStringLiteral("footerImage"));
        QVERIFY(footerImage);
        // The footer is 30 high and its image a 300 by 3 strip at its top.
        QCOMPARE(footerImage->geometry(), QRect(0, 0, 300, 3));
        // The progress indicator is gone once the boards are in.
        QVERIFY(!platform::ProgressHud::isShown());

        QTRY_VERIFY(cellAt(m_vc, 0, 0));
        ThreadCell* cell = cellAt(m_vc, 0, 0);
        QCOMPARE(cell->threadtitle()->text(), QStringLiteral("本城新闻"));
        QCOMPARE(cell->threadtitle()->textFormat(), Qt::PlainText);
        auto* badge = cell->findChild<UIBadgeView*>();
        QVERIFY(badge);
        QCOMPARE(badge->geometry(), QRect(220, 18, 80, 32));
        // The badge text is a fixed prefix followed by the board's todayposts, "12" for the first
        // board.
        QCOMPARE(badge->badgeString(), QStringLiteral("今日12"));
        QCOMPARE(badge->badgeColor(), QColor(170, 170, 170));
    }

    // A long name ends in "…" inside the row, clear of the count badge; a board with sub-boards keeps its
    // " +" after the "…".
    void longBoardNamesAreCut_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonValue>("styleid");
        QTest::addColumn<bool>("whole");
        // whole says the name fits and is shown unchanged.
        QTest::newRow("short") << "本城新闻" << QJsonValue("0") << true;
        QTest::newRow("long") << "本城二手房屋租赁与买卖信息交流专区" << QJsonValue("0") << false;
        QTest::newRow("long with sub-boards") << "本城二手房屋租赁与买卖信息交流专区" << QJsonValue("1") << false;
    }

    void longBoardNamesAreCut() {
        QFETCH(QString, name);
        QFETCH(QJsonValue, styleid);
        QFETCH(bool, whole);
        // A single section holding one board with fid 33 and five posts today.
        const QJsonArray boards = {board(name, 33, styleid, 5, "4")};
        m_portal->reply(
            kGetfid, Reply::json(QJsonObject{
                         {"status", 1}, {"activities", QJsonArray{QJsonObject{{"name", "交流"}, {"forum", boards}}}}}));
        show();
        QTRY_VERIFY(cellAt(m_vc, 0, 0));
        ThreadCell* cell = cellAt(m_vc, 0, 0);
        platform::ElidedLabel* title = cell->threadtitle();
        // Only text "1" is used here; styleid covers the other forms.
        const bool subBoards = styleid == QJsonValue("1");
        const QString shown = title->shownText();
        if (whole) {
            QCOMPARE(shown, title->text());
        } else {
            const QString ending = subBoards ? QStringLiteral("… +") : QStringLiteral("…");
            QVERIFY2(shown.endsWith(ending), qPrintable(shown));
            // With the ending removed, what is shown must be a prefix of the full name.
            QVERIFY(name.startsWith(shown.chopped(ending.size())));
            // At least two characters of the name must remain in front of the ending.
            QVERIFY(shown.size() > ending.size() + 1);
        }
        // The shown text's rectangle, mapped into cell coordinates, must lie inside the cell.
        const QRect text = title->shownTextRect().translated(title->mapTo(cell, QPoint(0, 0)));
        QVERIFY(cell->rect().contains(text));
        // Only boards without sub-boards have a badge, so the overlap check applies only to them.
        if (auto* badge = cell->findChild<UIBadgeView*>())
            QVERIFY(!text.intersects(QRect(badge->mapTo(cell, QPoint(0, 0)), badge->size())));
    }

    // "1" in any JSON form marks a board with sub-boards: " +" after its name, no badge, and a tap
    // opens another board list; anything else opens the board's threads.
    void styleid_data() {
        QTest::addColumn<QJsonValue>("styleid");
        QTest::addColumn<bool>("subBoards");
        QTest::newRow("text 1") << QJsonValue("1") << true;
        QTest::newRow("number 1") << QJsonValue(1) << true;
        QTest::newRow("text 0") << QJsonValue("0") << false;
        QTest::newRow("number 2") << QJsonValue(2) << false;
        // Undefined makes board() leave the styleid key out of the record.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
    }

    void styleid() {
        QFETCH(QJsonValue, styleid);
        QFETCH(bool, subBoards);
        const QJsonArray boards = {board("同城交友", 33, styleid, 5, "4")};
        m_portal->reply(
            kGetfid, Reply::json(QJsonObject{
                         {"status", 1}, {"activities", QJsonArray{QJsonObject{{"name", "交流"}, {"forum", boards}}}}}));
        show();
        QTRY_COMPARE(m_vc->theadtable()->numberOfRows(0), 1);
        QTRY_VERIFY(cellAt(m_vc, 0, 0));
        ThreadCell* cell = cellAt(m_vc, 0, 0);
        QCOMPARE(cell->threadtitle()->text(), subBoards ? QStringLiteral("同城交友 +") : QStringLiteral("同城交友"));
        UIBadgeView* badge = cell->findChild<UIBadgeView*>();
        // A badge is present exactly when the board has no sub-boards.
        QCOMPARE(badge != nullptr, !subBoards);
        if (badge)
            QCOMPARE(badge->badgeString(), QStringLiteral("今日5"));

        m_vc->theadtable()->selectRow({0, 0});
        QTRY_COMPARE(m_stack->viewControllers().size(), 2);
        // The tapped row is deselected once the next screen is pushed.
        QVERIFY(!m_vc->theadtable()->indexPathForSelectedRow().isValid());
        platform::Screen* top = m_stack->topViewController();
        // The pushed screen's title is the bare name, without " +".
        QCOMPARE(top->title(), QStringLiteral("同城交友"));
        QVERIFY(top->hidesBottomBarWhenPushed());
        if (subBoards) {
            auto* sub = qobject_cast<ForumVC*>(top);
            QVERIFY(sub);
            QCOMPARE(sub->postfid(), QStringLiteral("33"));
            // The styleid arrives as text "1" even in the row that sent the number 1.
            QCOMPARE(sub->styleid(), QStringLiteral("1"));
        } else {
            auto* threads = qobject_cast<ThreadListVC*>(top);
            QVERIFY(threads);
            QCOMPARE(threads->fid(), QStringLiteral("33"));
            // A thread list gets both the board's fid and its parent's fup.
            QCOMPARE(threads->fup(), QStringLiteral("4"));
        }
    }

    // A sub-board list keeps its board for every load.
    void subBoardsKeepTheirBoard() {
        showLoaded();
        m_vc->theadtable()->selectRow({0, 1});
        QTRY_COMPARE(m_stack->viewControllers().size(), 2);
        auto* sub = qobject_cast<ForumVC*>(m_stack->topViewController());
        QVERIFY(sub);
        QCOMPARE(sub->title(), QStringLiteral("生活百科"));
        // A pull needs the first load's table.
        QTRY_COMPARE(sub->theadtable()->numberOfSections(), 2);
        loadOf(sub, [sub] { sub->pagedList()->refreshControl()->beginRefreshing(); });
        loadOf(sub, [sub] { sub->getForumList(); });
        // Four requests: the top-level first load, then the sub-board list's first load, pull and
        // reload.
        QCOMPARE(m_portal->count(kGetfid), 4);
        const QList<FakePortal::Recorded> sent = m_portal->requests(kGetfid);
        // Index 0, the top-level load, has no form and is skipped.
        for (int i = 1; i < 4; ++i)
            QCOMPARE(formOf(sent.at(i)), (QStringList{"fid=7", "styleid=1"}));
    }

    // One row per system version, supplied by the fixture.
    void backItemBelowSeven_data() { addSystemVersions(); }

    void backItemBelowSeven() {
        const double systemVersion = systemVersionOfRow();
        showLoaded();
        m_vc->theadtable()->selectRow({0, 0});
        QTRY_COMPARE(m_stack->viewControllers().size(), 2);
        platform::BarButtonItem* back = m_vc->navigationItem().backItem();
        // The back item is set on the board list that pushed the next screen, and only below
        // system version 7.0.
        QCOMPARE(back != nullptr, systemVersion < 7.0);
        if (back) {
            QCOMPARE(back->title(), QStringLiteral("论坛"));
            QCOMPARE(back->backgroundImageName(), QStringLiteral("btn_navleft.png"));
        }
        // The orange tint likewise applies only below 7.0.
        QCOMPARE(m_stack->navigationBar()->tintColor() == appcolors::appOrange(), systemVersion < 7.0);
    }

    // The board list takes the sections whatever the status says.
    void statusIsNotRead() {
        // status is the text "0", yet both sections appear and no banner is shown.
        m_portal->reply(kGetfid, Reply::json(boardsReply("0")));
        show();
        QTRY_COMPARE(m_vc->theadtable()->numberOfSections(), 2);
        QVERIFY(bannerTitles().isEmpty());
    }

    void malformedReplies_data() {
        QTest::addColumn<QByteArray>("body");
        // Expected sections overall, and rows in the first section when there is one.
        QTest::addColumn<int>("sections");
        QTest::addColumn<int>("rows");
        QTest::newRow("no activities") << QByteArray(R"({"status":1})") << 0 << 0;
        QTest::newRow("activities an object") << QByteArray(R"({"activities":{"name":"x"}})") << 0 << 0;
        // A section whose forum is not a list is kept but has no rows.
        QTest::newRow("forum not a list") << QByteArray(R"({"activities":[{"name":"x","forum":"y"}]})") << 1 << 0;
        // A section that is not an object is dropped.
        QTest::newRow("section not an object") << QByteArray(R"({"activities":[7]})") << 0 << 0;
        // The null board is skipped and the object after it kept, giving one row.
        QTest::newRow("board not an object")
            << QByteArray(R"({"activities":[{"name":"x","forum":[null,{"name":"y","fid":"3"}]}]})") << 1 << 1;
        QTest::newRow("empty body") << QByteArray(" ") << 0 << 0;
    }

    void malformedReplies() {
        QFETCH(QByteArray, body);
        QFETCH(int, sections);
        QFETCH(int, rows);
        m_portal->reply(kGetfid, Reply::json(body));
        show();
        // Waits for loading to end rather than for a count, since zero sections is a valid
        // outcome.
        QTRY_VERIFY(!m_vc->pagedList()->isLoading());
        // A data source is set even when nothing usable came back.
        QVERIFY(m_vc->theadtable()->dataSource());
        QCOMPARE(m_vc->theadtable()->numberOfSections(), sections);
        if (sections > 0)
            QCOMPARE(m_vc->theadtable()->numberOfRows(0), rows);
        QVERIFY(bannerTitles().isEmpty());
    }

    // The sample portal's board tree: sections with today's counts, sub-boards two levels deep, and a
    // board's threads at the end.
    void samplePortalBoards() {
        SamplePortal sample(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        QVERIFY(sample.start(0));
        // Points the forum requests at the sample portal, so this test uses its data instead of
        // canned replies.
        Config::instance().forumBaseUrl = sample.baseUrl();
        show();
        QTRY_COMPARE(m_vc->theadtable()->numberOfSections(), 3);
        QTRY_VERIFY(cellAt(m_vc, 0, 0));
        // The first board's badge shows that board's count from the sample data.
        QCOMPARE(cellAt(m_vc, 0, 0)->findChild<UIBadgeView*>()->badgeString(), QStringLiteral("今日36"));

        // 兴趣爱好 / 户外运动 has sub-boards, and its 骑行 has sub-boards of its own.
        QCOMPARE(m_vc->list().at(1).forum.at(1).name, QStringLiteral("户外运动"));
        // Row {1, 1} is that board with sub-boards, opening a second board list.
        m_vc->theadtable()->selectRow({1, 1});
        QTRY_COMPARE(m_stack->viewControllers().size(), 2);
        auto* outdoor = qobject_cast<ForumVC*>(m_stack->topViewController());
        QVERIFY(outdoor);
        QTRY_COMPARE(outdoor->theadtable()->numberOfRows(0), 2);
        QTRY_VERIFY(cellAt(outdoor, 0, 1));
        // The " +" marks 骑行 as having sub-boards of its own, a third level.
        QCOMPARE(cellAt(outdoor, 0, 1)->threadtitle()->text(), QStringLiteral("骑行 +"));
        outdoor->theadtable()->selectRow({0, 1});
        QTRY_COMPARE(m_stack->viewControllers().size(), 3);
        auto* cycling = qobject_cast<ForumVC*>(m_stack->topViewController());
        QVERIFY(cycling);
        QTRY_COMPARE(cycling->theadtable()->numberOfRows(0), 2);
        cycling->theadtable()->selectRow({0, 0});
        QTRY_COMPARE(m_stack->viewControllers().size(), 4);
        auto* threads = qobject_cast<ThreadListVC*>(m_stack->topViewController());
        QVERIFY(threads);
        QCOMPARE(threads->title(), QStringLiteral("公路车"));
        // The thread list at the end of the tree fills from the sample portal.
        QTRY_VERIFY(!threads->list().isEmpty());
    }

    // ---- what every list does

    void sharedCases_data() { pagedlistcases::addRows(BoardListProbe()); }
    // A fresh probe is built for each run, so no state carries over from the data function.
    void sharedCases() { pagedlistcases::run(BoardListProbe(), *this); }
};

// Creates the application object and runs every test function of TestBoardList.
QTEST_MAIN(TestBoardList)
#include "tst_board_list.moc"
