/*
 * Runs one table of shared checks against any paged list screen, described by a PagedListProbe.
 * addRows, called from a QtTest _data function, adds the index of each case whose Fits kind the
 * probe's screen meets. run, called from the matching test function, fetches that index and runs
 * the case on a fresh Run, which holds the probe, the fixture, its FakePortal and navigation
 * stack, and the screen with its PagedListCore. Each case scripts the portal's replies under the
 * probe's key before it acts. It then drives the list by tapping the footer button, pulling the
 * refresh control or calling the screen's reload. It waits through endLoads for the expected
 * number of loads, then checks the rows, the page, the HUD, the banners and the requests sent.
 */
#include "PagedListCases.h"

#include <QAbstractButton>
#include <QJsonObject>
#include <QtTest>
#include <memory>

#include "ListScreenFixture.h"
#include "UiHelpers.h"
#include "common/PagedList.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/Window.h"
#include "platform/views/PullToRefresh.h"

using platform::NotificationBanner;
using Reply = FakePortal::Reply;

namespace {

const QString kWarningTitle = QStringLiteral("友情提示");
const QString kWarningText = QStringLiteral("无法获取内容!可能已到最后一页或网络无法连接,请关闭或重试");
const QString kNoData = QStringLiteral("无法获取数据,请检查网络或重试");

QStringList idRange(int from, int to) {
    return ListScreenFixture::idRange(from, to);
}

// State shared by the steps of one case. portal and stack are read from fixture in their
// initialisers, which works only because fixture is declared above them. screen is a QPointer so
// it turns null once the screen is destroyed. list stays null until open, or the case itself, sets
// it, and moreButton and pullState dereference it.
struct Run {
    const PagedListProbe& probe;
    ListScreenFixture& fixture;
    FakePortal* portal = fixture.portal();
    platform::NavigationController* stack = fixture.stack();
    QPointer<platform::Screen> screen = {};
    PagedListCore* list = nullptr;

    QStringList ids() const { return probe.ids(screen); }
    int shown() const { return probe.shown(screen); }
    QAbstractButton* moreButton() const { return ListScreenFixture::moreButton(list->table()); }
    QStringList bannerTitles() const { return fixture.bannerTitles(); }
    platform::PullToRefresh::State pullState() const { return list->refreshControl()->state(); }
};

// The screen holds these rows, and its table shows them all.
void rowsAre(Run& run, const QStringList& ids) {
    QCOMPARE(run.ids(), ids);
    QCOMPARE(run.shown(), int(ids.size()));
}

// Lets cases pass their Run. loads is how many loads must end: 0 when the action starts none, and
// 2 when a stale load and a newer one both end.
void endLoads(Run& run, const std::function<void()>& action, int loads = 1) {
    endLoads(run.list, action, loads);
}

// Shows the screen and waits for its first load to end.
void open(Run& run) {
    run.screen = run.probe.create();
    // The list is taken before the push so that endLoads can watch the load that showing the
    // screen starts.
    run.list = run.probe.list(run.screen);
    endLoads(run, [&run] { run.stack->push(run.screen, false); });
}

void openLoaded(Run& run) {
    // The reply is scripted before the push because showing the screen sends the first request at
    // once.
    run.portal->reply(run.probe.key(), run.probe.rows({1, 2, 3}));
    open(run);
    QCOMPARE(run.ids(), idRange(1, 3));
}

void tapMore(Run& run) {
    QAbstractButton* more = run.moreButton();
    QVERIFY(more);
    endLoads(run, [more] { more->click(); });
}

void pull(Run& run) {
    endLoads(run, [&run] { run.list->refreshControl()->beginRefreshing(); });
}

// The page the next "查看更多" asks for.
void nextTapAsksFor(Run& run, const QString& page) {
    // An empty reply lets the tap's load end without adding rows or moving the page, so this only
    // reads the page the request carried.
    run.portal->reply(run.probe.key(), run.probe.rows({}));
    tapMore(run);
    QCOMPARE(run.portal->last(run.probe.key()).query.queryItemValue(QStringLiteral("page")), page);
}

void firstPage(Run& run) {
    openLoaded(run);
    // A failed QCOMPARE inside a helper returns from that helper only, so every caller checks for
    // a failure before going on.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(run.shown(), 3);
    QVERIFY(run.list->table()->dataSource());
    QVERIFY(run.list->table()->delegate());
    QVERIFY(!platform::ProgressHud::isShown());
    QCOMPARE(run.list->page(), 1);
    const QColor orange = QColor::fromRgbF(1.0f, 114.0f / 255.0f, 0.0f, 1.0f);
    QCOMPARE(run.list->refreshControl()->bodyColor(), orange);
    QCOMPARE(run.list->refreshControl()->skinColor(), orange);
    QAbstractButton* more = run.moreButton();
    // The footer button exists exactly when the probe says the screen pages.
    QCOMPARE(more != nullptr, run.probe.pages());
    if (!more)
        return;
    QCOMPARE(run.list->table()->tableFooterView()->size(), QSize(320, 100));
    QCOMPARE(more->geometry(), QRect(0, 8, 320, 60));
    QCOMPARE(more->text(), QStringLiteral("查看更多"));
}

void nextPage(Run& run) {
    openLoaded(run);
    run.portal->reply(run.probe.key(), run.probe.rows({4, 5}));
    tapMore(run);
    if (QTest::currentTestFailed())
        return;
    // After the second page, the counter is 2 and rows 4 and 5 follow 1 to 3. The next tap asks
    // for "3".
    QCOMPARE(run.portal->last(run.probe.key()).query.queryItemValue(QStringLiteral("page")), QStringLiteral("2"));
    rowsAre(run, idRange(1, 5));
    QCOMPARE(run.list->page(), 2);
    QVERIFY(!run.bannerTitles().contains(kWarningTitle));
    QVERIFY(!platform::ProgressHud::isShown());
    nextTapAsksFor(run, QStringLiteral("3"));
}

// A further page that fails or brings nothing: the rows stay, the warning says so, and the next tap asks
// for the same page again.
void nextPageBringsNothing(Run& run, const Reply& reply) {
    openLoaded(run);
    run.portal->reply(run.probe.key(), reply);
    tapMore(run);
    if (QTest::currentTestFailed())
        return;
    rowsAre(run, idRange(1, 3));
    // The page stays 1, so the retry asks for "2" again.
    QCOMPARE(run.list->page(), 1);
    QVERIFY(!platform::ProgressHud::isShown());
    QCOMPARE(run.bannerTitles(), QStringList{kWarningTitle});
    NotificationBanner* warning = NotificationBanner::all(run.fixture.window()).constFirst();
    QCOMPARE(warning->type(), NotificationBanner::Type::Warning);
    QCOMPARE(warning->message(), kWarningText);
    QCOMPARE(warning->duration(), 10.0);
    QVERIFY(run.moreButton());
    nextTapAsksFor(run, QStringLiteral("2"));
}

// Pages one after another, one of them failing on its way: each lands below the last, and the failed one
// is asked for again.
void pagesInARow(Run& run) {
    openLoaded(run);
    // The expected trace is: page 2 brings rows 4 and 5; page 3 fails with 503; page 3 is asked
    // again and brings row 6. The rows end as 1 to 6 on page 3, and the next tap asks for "4".
    const QList<QPair<Reply, QString>> taps = {
        {run.probe.rows({4, 5}), QStringLiteral("2")},
        {Reply::json(QJsonObject{}, 503), QStringLiteral("3")},
        {run.probe.rows({6}), QStringLiteral("3")},
    };
    for (const auto& [reply, page] : taps) {
        run.portal->reply(run.probe.key(), reply);
        tapMore(run);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(run.portal->last(run.probe.key()).query.queryItemValue(QStringLiteral("page")), page);
    }
    rowsAre(run, idRange(1, 6));
    QCOMPARE(run.list->page(), 3);
    nextTapAsksFor(run, QStringLiteral("4"));
}

void lateNextPage(Run& run) {
    openLoaded(run);
    // Two replies in order. The held one, rows 4 and 5, waits until released, and rows 6 serves
    // the next request. Two loads must end: the page load and the pull.
    run.portal->reply(run.probe.key(), {run.probe.rows({4, 5}).held(), run.probe.rows({6})});
    QAbstractButton* more = run.moreButton();
    QVERIFY(more);
    // The pull goes out once the further page's request is in, so the held reply is that page's; it
    // comes once the pull is under way.
    endLoads(
        run,
        [&run, more] {
            more->click();
            // Waits until the first load and the page request are both recorded, so the held reply
            // is bound to the page request and not to the pull.
            QTRY_COMPARE(run.portal->count(run.probe.key()), 2);
            run.list->refreshControl()->beginRefreshing();
            QVERIFY(run.portal->release(run.probe.key()));
        },
        2);
    if (QTest::currentTestFailed())
        return;
    // Only the pull's row remains and the page is back at 1, so the late page reply, rows 4 and 5,
    // was not appended.
    rowsAre(run, QStringList{QStringLiteral("6")});
    QCOMPARE(run.list->page(), 1);
    QTRY_COMPARE(run.pullState(), platform::PullToRefresh::State::Normal);
    QVERIFY(!platform::ProgressHud::isShown());
}

void refresh(Run& run) {
    openLoaded(run);
    // On paging screens, the list first moves to page 2 so that the check for page 1 after the
    // pull shows the refresh reset it.
    if (run.probe.pages()) {
        run.portal->reply(run.probe.key(), run.probe.rows({4}));
        tapMore(run);
        QCOMPARE(run.list->page(), 2);
    }
    run.portal->reply(run.probe.key(), run.probe.rows({5, 6}));
    pull(run);
    if (QTest::currentTestFailed())
        return;
    // Rows 5 and 6 replace the list; they are not added to rows 1 to 3.
    rowsAre(run, idRange(5, 6));
    QCOMPARE(run.list->page(), 1);
    QTRY_COMPARE(run.pullState(), platform::PullToRefresh::State::Normal);
    QVERIFY(!platform::ProgressHud::isShown());
    if (run.probe.pages())
        nextTapAsksFor(run, QStringLiteral("2"));
}

// A refresh that brings no rows empties the list, and says nothing.
void emptyRefresh(Run& run) {
    openLoaded(run);
    run.portal->reply(run.probe.key(), run.probe.rows({}));
    pull(run);
    if (QTest::currentTestFailed())
        return;
    rowsAre(run, QStringList());
    QTRY_COMPARE(run.pullState(), platform::PullToRefresh::State::Normal);
    QVERIFY(!platform::ProgressHud::isShown());
    QVERIFY(!run.bannerTitles().contains(kWarningTitle));
    QVERIFY(!uitest::currentAlert());
}

void failedRefresh(Run& run) {
    openLoaded(run);
    run.portal->reply(run.probe.key(), Reply::json(QJsonObject{}, 502));
    pull(run);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(uitest::hudText(), kNoData);
    QCOMPARE(platform::ProgressHud::look(), platform::ProgressHud::Look::Error);
    QTRY_COMPARE(run.pullState(), platform::PullToRefresh::State::Normal);
    // A screen that empties while loading has already dropped rows 1 to 3 when the failed pull
    // ends. Other screens keep them.
    const QStringList kept = run.probe.emptiesWhileLoading() ? QStringList() : idRange(1, 3);
    rowsAre(run, kept);
    QVERIFY(!run.bannerTitles().contains(kWarningTitle));
    // A failed refresh must not show the first-load failure banner. With no banner title, the
    // check passes on the empty title.
    const QString banner = run.probe.firstLoadFailure().title;
    QVERIFY(banner.isEmpty() || !run.bannerTitles().contains(banner));
}

// Opens the screen on a first load that fails; the next reply holds rows 1 and 2.
void openOnAFailedFirstLoad(Run& run) {
    // The 500 fails the first load. Rows 1 and 2 go to whatever asks next: a pull, the footer or
    // the banner's tap.
    run.portal->reply(run.probe.key(), {Reply::json(QJsonObject{}, 500), run.probe.rows({1, 2})});
    open(run);
    QCOMPARE(run.shown(), 0);
    // After a failed first load, only footer-first screens show the button.
    QCOMPARE(run.moreButton() != nullptr, run.probe.footerFirst());
}

// A failed first load shows the screen's own failure: its banner and what a tap on it does, or the HUD's
// text.
void firstLoadFailureShown(Run& run) {
    openOnAFailedFirstLoad(run);
    if (QTest::currentTestFailed())
        return;
    const PagedListProbe::FirstLoadFailure failure = run.probe.firstLoadFailure();
    // A probe with no banner title reports the failure through the error HUD only.
    if (failure.title.isEmpty()) {
        QCOMPARE(uitest::hudText(), kNoData);
        QCOMPARE(platform::ProgressHud::look(), platform::ProgressHud::Look::Error);
        QVERIFY(!run.bannerTitles().contains(kWarningTitle));
        return;
    }
    QVERIFY(!platform::ProgressHud::isShown());
    NotificationBanner* banner = nullptr;
    // The loop keeps the last banner whose title matches.
    for (NotificationBanner* shown : NotificationBanner::all(run.fixture.window())) {
        if (shown->title() == failure.title)
            banner = shown;
    }
    QVERIFY(banner);
    QCOMPARE(banner->message(), failure.message);
    QCOMPARE(banner->type(), NotificationBanner::Type::Error);
    QCOMPARE(banner->duration(), 10.0);

    QTRY_VERIFY(banner->isPresented());
    // A reloading tap must end one load; otherwise no load is waited for.
    endLoads(
        run, [banner] { banner->tap(); }, failure.tapReloads ? 1 : 0);
    QTRY_VERIFY(run.bannerTitles().contains(failure.tapTitle));
    // The success banner must be the newest one shown.
    NotificationBanner* thanks = NotificationBanner::all(run.fixture.window()).constLast();
    QCOMPARE(thanks->title(), failure.tapTitle);
    QCOMPARE(thanks->type(), NotificationBanner::Type::Success);
    QCOMPARE(thanks->message(), QString());
    QVERIFY(run.fixture.settle());
    // The request count is 2 after a reload (the failed first load plus the tap's load) with rows
    // 1 and 2. Without a reload it stays 1 and the list stays empty.
    QCOMPARE(run.portal->count(run.probe.key()), failure.tapReloads ? 2 : 1);
    QCOMPARE(run.ids(), failure.tapReloads ? idRange(1, 2) : QStringList());
}

// After a failed first load the empty list can be pulled to try again.
void failedFirstLoadThenAPull(Run& run) {
    openOnAFailedFirstLoad(run);
    if (QTest::currentTestFailed())
        return;
    // The table has a data source even with no rows, which the pull below relies on.
    QVERIFY(run.list->table()->dataSource());

    pull(run);
    if (QTest::currentTestFailed())
        return;
    rowsAre(run, idRange(1, 2));
    QCOMPARE(run.moreButton() != nullptr, run.probe.pages());
    QTRY_COMPARE(run.pullState(), platform::PullToRefresh::State::Normal);
}

// After a failed first load "查看更多" asks for the first page again, and the list goes on from there.
void failedFirstLoadThenTheFooter(Run& run) {
    openOnAFailedFirstLoad(run);
    if (QTest::currentTestFailed())
        return;
    tapMore(run);
    if (QTest::currentTestFailed())
        return;
    // The second request asks for page "1" again, not "2", because the first page never arrived.
    // The page counter stays 1.
    QCOMPARE(run.portal->count(run.probe.key()), 2);
    QCOMPARE(run.portal->last(run.probe.key()).query.queryItemValue(QStringLiteral("page")), QStringLiteral("1"));
    rowsAre(run, idRange(1, 2));
    QCOMPARE(run.list->page(), 1);
    QVERIFY(!platform::ProgressHud::isShown());
    QVERIFY(run.moreButton());
    nextTapAsksFor(run, QStringLiteral("2"));
}

// The screen's own reload while the first load is under way: the first reply is dropped, the reload's
// fills a working list.
void reloadDuringFirstLoad(Run& run) {
    // The first load's rows 1 to 3 are held, and the reload gets rows 7 and 8. Both loads must
    // end.
    run.portal->reply(run.probe.key(), {run.probe.rows({1, 2, 3}).held(), run.probe.rows({7, 8})});
    run.screen = run.probe.create();
    run.list = run.probe.list(run.screen);
    endLoads(
        run,
        [&run] {
            run.stack->push(run.screen, false);
            // The first load's request is in before the reload's, so the held reply is the first's; it
            // comes once the reload is under way.
            QTRY_COMPARE(run.portal->count(run.probe.key()), 1);
            // Cases filed under Fits::Reloads run only when reload() is non-empty, so calling it
            // directly is allowed here.
            run.probe.reload()(run.screen);
            QVERIFY(run.portal->release(run.probe.key()));
        },
        2);
    if (QTest::currentTestFailed())
        return;
    // Only the reload's rows remain, so the first load's late reply was dropped.
    rowsAre(run, idRange(7, 8));
    QVERIFY(run.list->table()->dataSource());
    QCOMPARE(run.moreButton() != nullptr, run.probe.pages());
    QVERIFY(!platform::ProgressHud::isShown());
    // It can be pulled.
    run.portal->reply(run.probe.key(), run.probe.rows({9}));
    pull(run);
    QCOMPARE(run.ids(), QStringList{QStringLiteral("9")});
}

// run.list is never set here, so nothing in this case may use it.
void replyAfterTheScreenIsGone(Run& run) {
    // Held until the screen is gone, however long that takes.
    run.portal->reply(run.probe.key(), run.probe.rows({1}).held());
    run.screen = run.probe.create();
    run.stack->push(run.screen, false);
    QTRY_COMPARE(run.portal->count(run.probe.key()), 1);
    // The pop is not animated. QTRY_VERIFY then waits for the QPointer to turn null, which shows
    // the screen was destroyed before its reply was released.
    run.stack->pop(false);
    QTRY_VERIFY(!run.screen);
    run.portal->release(run.probe.key());
    // Once the late reply is handled, the checks below require that it showed nothing: no HUD, no
    // alert, no warning banner and no first-load failure banner.
    QVERIFY(run.fixture.settle());
    QVERIFY(!platform::ProgressHud::isShown());
    QVERIFY(!uitest::currentAlert());
    QVERIFY(!run.bannerTitles().contains(kWarningTitle));
    const QString banner = run.probe.firstLoadFailure().title;
    QVERIFY(banner.isEmpty() || !run.bannerTitles().contains(banner));
}

// An unusable board id: every load shows the alert "参数错误" and sends nothing; the table stays as it
// was, and a pull still comes to rest.
void alertsBadBoardId(Run& run) {
    // Checks the alert and then taps its one button, so the next load can raise its own alert and
    // be checked the same way.
    QVERIFY(uitest::currentAlert());
    QCOMPARE(uitest::currentAlert()->message(), QStringLiteral("参数错误"));
    QCOMPARE(uitest::currentAlert()->title(), QString());
    QCOMPARE(uitest::currentAlert()->buttonTitles(), QStringList{QStringLiteral("确定")});
    QVERIFY(!platform::ProgressHud::isShown());
    // isLoading stays false because the load stops before sending anything.
    QVERIFY(!run.list->isLoading());
    QVERIFY(uitest::tapAlertButton(QStringLiteral("确定")));
}

void unusableBoardId(Run& run, const QString& fid) {
    run.screen = run.probe.create();
    run.list = run.probe.list(run.screen);
    // Cases filed under Fits::OnABoard only run for screens whose setBoardId answers true. The
    // push is not wrapped in endLoads because no request goes out.
    QVERIFY(run.probe.setBoardId(run.screen, fid));
    run.stack->push(run.screen, false);
    alertsBadBoardId(run);
    if (QTest::currentTestFailed())
        return;
    // Each way of loading (more, reload when there is one, refresh) must raise the alert and leave
    // the page at 1.
    run.list->loadMore();
    alertsBadBoardId(run);
    QCOMPARE(run.list->page(), 1);
    if (const auto reload = run.probe.reload()) {
        reload(run.screen);
        alertsBadBoardId(run);
    }
    run.list->refresh();
    alertsBadBoardId(run);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(run.list->page(), 1);
    QVERIFY(run.fixture.settle());
    // No request is ever recorded. The table, never filled, has neither a data source nor a
    // footer.
    QCOMPARE(run.portal->count(run.probe.key()), 0);
    QVERIFY(!run.list->table()->dataSource());
    QVERIFY(!run.list->table()->tableFooterView());
}

void pullWithUnusableBoardId(Run& run) {
    openLoaded(run);
    run.portal->reply(run.probe.key(), run.probe.rows({4}));
    tapMore(run);
    // Rows 1 to 4 are loaded over two pages before the board id becomes "0". The pull is not
    // waited on through endLoads because it sends nothing.
    QVERIFY(run.probe.setBoardId(run.screen, QStringLiteral("0")));
    run.list->refreshControl()->beginRefreshing();
    alertsBadBoardId(run);
    if (QTest::currentTestFailed())
        return;
    // The page goes back to 1 while rows 1 to 4 stay. The portal still counts only the two earlier
    // requests.
    QCOMPARE(run.list->page(), 1);
    QTRY_COMPARE(run.pullState(), platform::PullToRefresh::State::Normal);
    QCOMPARE(run.ids(), idRange(1, 4));
    QVERIFY(run.fixture.settle());
    QCOMPARE(run.portal->count(run.probe.key()), 2);
}

// The table of cases: which screens each fits, and what it runs.
enum class Fits { Every, Paged, FooterFirst, Reloads, OnABoard };

// name becomes the QtTest row tag, and fits decides whether addRows adds the row at all.
struct Case {
    const char* name;
    Fits fits;
    std::function<void(Run&)> run;
};

// Built once. addRows stores indices into this table and run looks them up again, so both calls
// see the same order.
const QList<Case>& cases() {
    static const QList<Case> table = {
        {"first page", Fits::Every, firstPage},
        {"next page added", Fits::Paged, nextPage},
        {"empty next page keeps the rows", Fits::Paged,
         [](Run& run) { nextPageBringsNothing(run, run.probe.rows({})); }},
        {"failed next page is asked again", Fits::Paged,
         [](Run& run) { nextPageBringsNothing(run, Reply::json(QJsonObject{}, 503)); }},
        {"undecodable next page is asked again", Fits::Paged,
         [](Run& run) { nextPageBringsNothing(run, Reply::json(QByteArray("{not json"))); }},
        {"pages in a row, one failing", Fits::Paged, pagesInARow},
        {"late next page dropped after a refresh", Fits::Paged, lateNextPage},
        {"refresh", Fits::Every, refresh},
        {"empty refresh", Fits::Every, emptyRefresh},
        {"failed refresh", Fits::Every, failedRefresh},
        {"failed first load shows its failure", Fits::Every, firstLoadFailureShown},
        {"failed first load, then a pull", Fits::Every, failedFirstLoadThenAPull},
        {"failed first load, then 查看更多", Fits::FooterFirst, failedFirstLoadThenTheFooter},
        {"reload during the first load", Fits::Reloads, reloadDuringFirstLoad},
        {"reply after the screen is gone", Fits::Every, replyAfterTheScreenIsGone},
        {"board id unset", Fits::OnABoard, [](Run& run) { unusableBoardId(run, QString()); }},
        {"board id empty", Fits::OnABoard, [](Run& run) { unusableBoardId(run, QStringLiteral("")); }},
        {"board id zero", Fits::OnABoard, [](Run& run) { unusableBoardId(run, QStringLiteral("0")); }},
        {"board id negative", Fits::OnABoard, [](Run& run) { unusableBoardId(run, QStringLiteral("-3")); }},
        {"board id not a number", Fits::OnABoard, [](Run& run) { unusableBoardId(run, QStringLiteral("abc")); }},
        {"pull with an unusable board id", Fits::OnABoard, pullWithUnusableBoardId},
    };
    return table;
}

bool fits(const PagedListProbe& probe, Fits fits) {
    // Fits::Paged needs paging. Fits::FooterFirst needs paging and a footer from the start.
    // Fits::Reloads needs a non-empty reload.
    switch (fits) {
    case Fits::Every:
        return true;
    case Fits::Paged:
        return probe.pages();
    case Fits::FooterFirst:
        return probe.pages() && probe.footerFirst();
    case Fits::Reloads:
        return bool(probe.reload());
    case Fits::OnABoard: {
        // Asked of a screen that is never shown.
        std::unique_ptr<platform::Screen> screen(probe.create());
        return probe.setBoardId(screen.get(), QStringLiteral("1"));
    }
    }
    // Reached only by a value outside the enumerators.
    return false;
}

} // namespace

int PagedListProbe::shown(platform::Screen* screen) const {
    // Counts only the rows of section 0 of the list's table.
    return list(screen)->table()->numberOfRows(0);
}

namespace pagedlistcases {

void addRows(const PagedListProbe& probe) {
    QTest::addColumn<int>("pagedCase");
    // Each fitting case adds a row tagged with its name that carries its index. A probe that fits
    // none adds no rows.
    for (int i = 0; i < cases().size(); ++i) {
        if (fits(probe, cases().at(i).fits))
            QTest::newRow(cases().at(i).name) << i;
    }
}

void run(const PagedListProbe& probe, ListScreenFixture& fixture) {
    // Reads the column that addRows declared, so run must be called from the test whose _data
    // function called addRows.
    QFETCH(int, pagedCase);
    Run run{probe, fixture};
    cases().at(pagedCase).run(run);
}

} // namespace pagedlistcases
