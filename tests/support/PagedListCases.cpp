#include "PagedListCases.h"

#include <QAbstractButton>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "UiHelpers.h"
#include "common/PagedList.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NotificationBanner.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/PullToRefresh.h"
#include "platform/ui/Window.h"

using platform::NotificationBanner;
using Reply = FakePortal::Reply;

namespace {

const QString kWarningTitle = QStringLiteral("友情提示");
const QString kWarningText = QStringLiteral("无法获取内容!可能已到最后一页或网络无法连接,请关闭或重试");
const QString kNoData = QStringLiteral("无法获取数据,请检查网络或重试");

enum class Case {
    FirstPage,
    NextPage,
    EmptyNextPage,
    FailedNextPage,
    UndecodableNextPage,
    PagesInARow,
    LateNextPage,
    Refresh,
    EmptyRefresh,
    FailedRefresh,
    FailedFirstLoad,
    ReloadDuringFirstLoad,
    ReplyAfterTheScreenIsGone,
};

class Root : public platform::Screen {
public:
    Root() { setTitle(QStringLiteral("首页")); }
};

QStringList idRange(int from, int to) {
    QStringList ids;
    for (int id = from; id <= to; ++id)
        ids << QString::number(id);
    return ids;
}

struct Run {
    const PagedListProbe& probe;
    FakePortal* portal;
    platform::Window* window = nullptr;
    platform::NavigationController* stack = nullptr;
    QPointer<platform::Screen> screen = {};
    const PagedListCore* list = nullptr;

    QStringList ids() const { return probe.ids(screen); }
    int shown() const { return probe.shown(screen); }
    QAbstractButton* moreButton() const {
        QWidget* footer = list->table()->tableFooterView();
        return footer ? footer->findChild<QAbstractButton*>(QStringLiteral("loadMoreButton")) : nullptr;
    }
    QStringList bannerTitles() const {
        QStringList titles;
        for (NotificationBanner* banner : NotificationBanner::all(window))
            titles << banner->title();
        return titles;
    }
    platform::PullToRefresh::State pullState() const { return list->refreshControl()->state(); }
};

// Runs `action` and waits until `loads` loads have ended and none is under way.
void endLoads(Run& run, const std::function<void()>& action, int loads = 1) {
    QSignalSpy ended(run.list, &PagedListCore::loadEnded);
    action();
    QTRY_VERIFY(ended.count() >= loads && !run.list->isLoading());
}

// Shows the screen and waits for its first load to end.
void open(Run& run) {
    run.screen = run.probe.create();
    run.list = run.probe.list(run.screen);
    endLoads(run, [&run] { run.stack->push(run.screen, false); });
}

void openLoaded(Run& run) {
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
    run.portal->reply(run.probe.key(), run.probe.rows({}));
    tapMore(run);
    QCOMPARE(run.portal->last(run.probe.key()).query.queryItemValue(QStringLiteral("page")), page);
}

void firstPage(Run& run) {
    openLoaded(run);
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
    QCOMPARE(run.portal->last(run.probe.key()).query.queryItemValue(QStringLiteral("page")), QStringLiteral("2"));
    QCOMPARE(run.ids(), idRange(1, 5));
    QCOMPARE(run.shown(), 5);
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
    QCOMPARE(run.ids(), idRange(1, 3));
    QCOMPARE(run.shown(), 3);
    QCOMPARE(run.list->page(), 1);
    QVERIFY(!platform::ProgressHud::isShown());
    QCOMPARE(run.bannerTitles(), QStringList{kWarningTitle});
    NotificationBanner* warning = NotificationBanner::all(run.window).constFirst();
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
    QCOMPARE(run.ids(), idRange(1, 6));
    QCOMPARE(run.shown(), 6);
    QCOMPARE(run.list->page(), 3);
    nextTapAsksFor(run, QStringLiteral("4"));
}

void lateNextPage(Run& run) {
    openLoaded(run);
    run.portal->reply(run.probe.key(), {run.probe.rows({4, 5}).withDelay(300), run.probe.rows({6})});
    QAbstractButton* more = run.moreButton();
    QVERIFY(more);
    // The pull goes out once the further page's request is in, so the delayed reply is that page's.
    endLoads(
        run,
        [&run, more] {
            more->click();
            QTRY_COMPARE(run.portal->count(run.probe.key()), 2);
            run.list->refreshControl()->beginRefreshing();
        },
        2);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(run.ids(), QStringList{QStringLiteral("6")});
    QCOMPARE(run.shown(), 1);
    QCOMPARE(run.list->page(), 1);
    QTRY_COMPARE(run.pullState(), platform::PullToRefresh::State::Normal);
    QVERIFY(!platform::ProgressHud::isShown());
}

void refresh(Run& run) {
    openLoaded(run);
    if (run.probe.pages()) {
        run.portal->reply(run.probe.key(), run.probe.rows({4}));
        tapMore(run);
        QCOMPARE(run.list->page(), 2);
    }
    run.portal->reply(run.probe.key(), run.probe.rows({5, 6}));
    pull(run);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(run.ids(), idRange(5, 6));
    QCOMPARE(run.shown(), 2);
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
    QCOMPARE(run.ids(), QStringList());
    QCOMPARE(run.shown(), 0);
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
    const QStringList kept = run.probe.emptiesWhileLoading() ? QStringList() : idRange(1, 3);
    QCOMPARE(run.ids(), kept);
    QCOMPARE(run.shown(), int(kept.size()));
    QVERIFY(!run.bannerTitles().contains(kWarningTitle));
    const QString banner = run.probe.firstLoadBanner();
    QVERIFY(banner.isEmpty() || !run.bannerTitles().contains(banner));
}

// A first load that fails shows the screen's failure, and the empty list can be pulled to try again.
void failedFirstLoad(Run& run) {
    run.portal->reply(run.probe.key(), {Reply::json(QJsonObject{}, 500), run.probe.rows({1, 2})});
    open(run);
    if (QTest::currentTestFailed())
        return;
    const QString banner = run.probe.firstLoadBanner();
    if (banner.isEmpty()) {
        QCOMPARE(uitest::hudText(), kNoData);
        QCOMPARE(platform::ProgressHud::look(), platform::ProgressHud::Look::Error);
    } else {
        QVERIFY(!platform::ProgressHud::isShown());
        QTRY_VERIFY(run.bannerTitles().contains(banner));
    }
    QCOMPARE(run.shown(), 0);
    QVERIFY(!run.moreButton());
    QVERIFY(run.list->table()->dataSource());

    pull(run);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(run.ids(), idRange(1, 2));
    QCOMPARE(run.shown(), 2);
    QCOMPARE(run.moreButton() != nullptr, run.probe.pages());
    QTRY_COMPARE(run.pullState(), platform::PullToRefresh::State::Normal);
}

// The screen's own reload while the first load is under way: the first reply is dropped, the reload's
// fills a working list.
void reloadDuringFirstLoad(Run& run) {
    run.portal->reply(run.probe.key(), {run.probe.rows({1, 2, 3}).withDelay(300), run.probe.rows({7, 8})});
    run.screen = run.probe.create();
    run.list = run.probe.list(run.screen);
    endLoads(
        run,
        [&run] {
            run.stack->push(run.screen, false);
            // The first load's request is in before the reload's, so the delayed reply is the first's.
            QTRY_COMPARE(run.portal->count(run.probe.key()), 1);
            run.probe.reload()(run.screen);
        },
        2);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(run.ids(), idRange(7, 8));
    QCOMPARE(run.shown(), 2);
    QVERIFY(run.list->table()->dataSource());
    QCOMPARE(run.moreButton() != nullptr, run.probe.pages());
    QVERIFY(!platform::ProgressHud::isShown());
    // It can be pulled.
    run.portal->reply(run.probe.key(), run.probe.rows({9}));
    pull(run);
    QCOMPARE(run.ids(), QStringList{QStringLiteral("9")});
}

void replyAfterTheScreenIsGone(Run& run) {
    run.portal->reply(run.probe.key(), run.probe.rows({1}).withDelay(200));
    run.screen = run.probe.create();
    run.stack->push(run.screen, false);
    QTRY_COMPARE(run.portal->count(run.probe.key()), 1);
    run.stack->pop(false);
    QTRY_VERIFY(!run.screen);
    QVERIFY(pagedlistcases::settle(run.portal, 400));
    QVERIFY(!platform::ProgressHud::isShown());
    QVERIFY(!uitest::currentAlert());
    QVERIFY(!run.bannerTitles().contains(kWarningTitle));
    const QString banner = run.probe.firstLoadBanner();
    QVERIFY(banner.isEmpty() || !run.bannerTitles().contains(banner));
}

} // namespace

int PagedListProbe::shown(platform::Screen* screen) const {
    return list(screen)->table()->numberOfRows(0);
}

namespace pagedlistcases {

void addRows(const PagedListProbe& probe) {
    QTest::addColumn<int>("pagedCase");
    const auto add = [](const char* name, Case which) { QTest::newRow(name) << int(which); };
    add("first page", Case::FirstPage);
    if (probe.pages()) {
        add("next page added", Case::NextPage);
        add("empty next page keeps the rows", Case::EmptyNextPage);
        add("failed next page is asked again", Case::FailedNextPage);
        add("undecodable next page is asked again", Case::UndecodableNextPage);
        add("pages in a row, one failing", Case::PagesInARow);
        add("late next page dropped after a refresh", Case::LateNextPage);
    }
    add("refresh", Case::Refresh);
    add("empty refresh", Case::EmptyRefresh);
    add("failed refresh", Case::FailedRefresh);
    add("failed first load, then a pull", Case::FailedFirstLoad);
    if (probe.reload())
        add("reload during the first load", Case::ReloadDuringFirstLoad);
    add("reply after the screen is gone", Case::ReplyAfterTheScreenIsGone);
}

void run(const PagedListProbe& probe, FakePortal* portal) {
    QFETCH(int, pagedCase);
    Run run{probe, portal};
    run.window = new platform::Window;
    run.stack = new platform::NavigationController(new Root);
    run.window->setRootScreen(run.stack);
    run.window->makeKeyAndVisible();

    switch (Case(pagedCase)) {
    case Case::FirstPage:
        firstPage(run);
        break;
    case Case::NextPage:
        nextPage(run);
        break;
    case Case::EmptyNextPage:
        nextPageBringsNothing(run, probe.rows({}));
        break;
    case Case::FailedNextPage:
        nextPageBringsNothing(run, Reply::json(QJsonObject{}, 503));
        break;
    case Case::UndecodableNextPage:
        nextPageBringsNothing(run, Reply::json(QByteArray("{not json")));
        break;
    case Case::PagesInARow:
        pagesInARow(run);
        break;
    case Case::LateNextPage:
        lateNextPage(run);
        break;
    case Case::Refresh:
        refresh(run);
        break;
    case Case::EmptyRefresh:
        emptyRefresh(run);
        break;
    case Case::FailedRefresh:
        failedRefresh(run);
        break;
    case Case::FailedFirstLoad:
        failedFirstLoad(run);
        break;
    case Case::ReloadDuringFirstLoad:
        reloadDuringFirstLoad(run);
        break;
    case Case::ReplyAfterTheScreenIsGone:
        replyAfterTheScreenIsGone(run);
        break;
    }

    for (platform::AlertView* alert : platform::AlertView::visibleAlerts())
        alert->tapButton(0);
    for (NotificationBanner* banner : NotificationBanner::all())
        banner->close();
    platform::ProgressHud::dismiss();
    delete run.window;
}

bool settle(FakePortal* portal, int delayMs) {
    portal->reply(QStringLiteral("/settle"), Reply::json(QJsonObject{}).withDelay(delayMs));
    auto done = std::make_shared<bool>(false);
    platform::HttpRequest request;
    request.path = QStringLiteral("/settle");
    platform::HttpClient(portal->baseUrl())
        .startJson(
            request, nullptr, [done](const platform::HttpResponse&, const QJsonValue&) { *done = true; },
            [done](const platform::HttpResponse&, const platform::HttpError&, const QJsonValue&) { *done = true; });
    return QTest::qWaitFor([done] { return *done; });
}

} // namespace pagedlistcases
