// The deal list: its requests with the filter and the login, the banners of an empty list and of the
// filters, rows and their heights, opening a deal, the bar's filter names and pickers, and the sample
// portal's filtering; then what it shares with every list.

#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>

#include "FakePortal.h"
#include "LayoutCheck.h"
#include "ListScreenFixture.h"
#include "PagedListCases.h"
#include "Replies.h"
#include "SamplePortal.h"
#include "UiHelpers.h"
#include "app/groupbuy/TgDetailVC.h"
#include "app/groupbuy/TgListCell.h"
#include "app/groupbuy/TgMapVC.h"
#include "app/groupbuy/TgSelectAreaVC.h"
#include "app/groupbuy/TgSelectCatVC.h"
#include "app/groupbuy/TgVC.h"
#include "app/home/ViewController.h"
#include "common/FailureDisplay.h"
#include "core/Config.h"
#include "core/Request.h"
#include "platform/screens/NavigationBar.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/Window.h"
#include "platform/services/Device.h"
#include "platform/services/Json.h"
#include "platform/services/TextMeasurer.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/ElidedLabel.h"
#include "platform/views/ImageView.h"
#include "platform/views/PullToRefresh.h"

using platform::NotificationBanner;
using Reply = FakePortal::Reply;
using replies::encoded;

namespace {

// Path under which FakePortal queues the deal list's replies and records its requests. Every test
// here queues replies under it and reads the sent requests back by it.
const QString kDeals = QStringLiteral("/api/mobile.php");
// Title of the banner for a list without deals. Tests look for it in bannerTitles() to tell an
// empty result apart from a failed load, which must not show it.
const QString kErrorTitle = QStringLiteral("哎呀,系统有一些错误");

// The deal list, for the cases every list shares: no further pages, the rows go as a load starts, and a
// failed first load shows the HUD's text; a filter chosen is its reload.
class DealListProbe : public PagedListProbe {
public:
    // The shared cases queue their replies under this path and count the requests sent to it.
    QString key() const override { return kDeals; }
    // Builds one deal per requested id, titled with that id, so the shared cases can compare ids()
    // with the ids they asked for, in the same order.
    Reply rows(const QList<int>& ids) const override {
        QJsonArray teams;
        for (int id : ids)
            teams.append(replies::deal(QString::number(id), QStringLiteral("团购%1").arg(id)));
        return Reply::json(replies::dealList(teams));
    }
    // Builds the list without pushing it and titles it as open() does. The shared cases push it
    // themselves, and the push starts the first load.
    platform::Screen* create() const override {
        auto* list = new TgVC;
        list->setTitle(QStringLiteral("本城团购"));
        return list;
    }
    // Hands the shared cases the paging core, which they watch for the start and end of loads.
    PagedListCore* list(platform::Screen* screen) const override { return of(screen)->pagedList(); }
    // Reads the id of each TgDeal the list holds, in list order.
    QStringList ids(platform::Screen* screen) const override {
        return ListScreenFixture::idsOf(of(screen)->list(), &TgDeal::id);
    }
    FirstLoadFailure firstLoadFailure() const override { return {}; }
    bool pages() const override { return false; }
    // Matches what refreshSendsTheFilterWithAnEmptyForm checks directly: during a refresh the list
    // and the table hold no rows until the reply lands.
    bool emptiesWhileLoading() const override { return true; }
    // Choosing area "3" starts a load, unlike area "-1", which areaMinusOneLoadsNothing shows
    // sends nothing. That makes it a reload the shared cases can trigger and wait on.
    std::function<void(platform::Screen*)> reload() const override {
        return [](platform::Screen* screen) {
            of(screen)->setSelecArea({QStringLiteral("3"), QStringLiteral("东区")});
        };
    }

private:
    // The cast is unchecked, so it holds only for screens built by create() above.
    static TgVC* of(platform::Screen* screen) { return static_cast<TgVC*>(screen); }
};

} // namespace

// Members used here but not declared, such as m_stack, m_portal, setUp, tearDown, endLoads and
// settle, come from ListScreenFixture. init and cleanup wrap each test function, and each data
// row, in setUp and tearDown.
class TestDealList : public QObject, public ListScreenFixture {
    Q_OBJECT

private:
    // A QPointer, so it reads as null once the list is destroyed. titlePart checks for that before
    // reaching into the list.
    QPointer<TgVC> m_vc;

    // The home screen pushes the deal list with its title; its first load goes out.
    TgVC* open() {
        // Returns as soon as the push is made, without waiting for the load. Callers that need
        // rows wait with QTRY_ on the table or the list.
        m_stack->push(create(), false);
        return m_vc;
    }

    // Builds the list and stores it in m_vc without pushing it. Tests can then queue replies or
    // start watching its paging core before the push fires the first load.
    TgVC* create() {
        m_vc = new TgVC;
        m_vc->setTitle(QStringLiteral("本城团购"));
        m_vc->setHidesBottomBarWhenPushed(true);
        return m_vc;
    }

    // Runs `action` and returns once the loads it started have ended.
    void loads(const std::function<void()>& action, int count = 1) { endLoads(m_vc->pagedList(), action, count); }

    // Opens the deal list and returns once its first load has ended.
    void openAndLoad() {
        // create() runs outside the action so the paging core already exists when loads starts
        // watching it. The load that the push inside the action starts is then the one waited for.
        create();
        loads([this] { m_stack->push(m_vc, false); });
    }

    // A part of the title view the deal list shows now.
    template <typename T = QWidget> T* titlePart(const QString& name) {
        // Returns null when there is no list or no title view, and also when no child has that
        // name. Callers therefore QVERIFY the result before using it.
        QWidget* view = m_vc ? m_vc->navigationItem().titleView() : nullptr;
        return view ? view->findChild<T*>(name) : nullptr;
    }

    // Can be null until the row has been laid out on screen, which is why the tests wait with
    // QTRY_VERIFY(cellAt(...)) before using it.
    TgListCell* cellAt(int row) { return qobject_cast<TgListCell*>(m_vc->tableView()->cellForRow({0, row})); }

    // Both prices stand whole in their labels, apart, left of the buy button, the strike line through
    // the whole market price.
    static void verifyPricesWhole(TgListCell* cell) {
        for (platform::ElidedLabel* label : {cell->team_price(), cell->market_price()}) {
            // A shown text equal to the full text means the label elided nothing.
            QCOMPARE(label->shownText(), label->text());
            // Measures the text with the label's own font and checks it fits the label's width.
            // The text is printed when it does not.
            QVERIFY2(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->width(),
                     qPrintable(label->text()));
            QVERIFY(cell->contentView()->rect().contains(label->geometry()));
        }
        // The three checks below fix the left-to-right order: team price, then market price, then
        // the buy button, with no overlap.
        const QRect team = cell->team_price()->geometry();
        const QRect market = cell->market_price()->geometry();
        const QRect buy = cell->buybtn()->geometry();
        QVERIFY(team.right() < market.left());
        QVERIFY(market.right() < buy.left());
        QVERIFY(team.right() < buy.left());
        // shownTextRect is in the label's coordinates. Moving it by the label's top-left puts it
        // in the same coordinates as the strike line's geometry, so the two can be compared.
        const QRect text = cell->market_price()->shownTextRect().translated(market.topLeft());
        const QRect strike = cell->strikeLine()->geometry();
        // The strike line must start before the text and end after it, and must sit strictly
        // inside the text's vertical span.
        QVERIFY(strike.left() < text.left());
        QVERIFY(strike.right() > text.right());
        QVERIFY(strike.top() > text.top() && strike.bottom() < text.bottom());
    }

private Q_SLOTS:
    // Runs before every test function and every data row, so no state from one case reaches the
    // next.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void firstLoadSendsTheFilterAndTheLogin_data() {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QStringList>("fields");
        // Client fields sent with every first load. A logged-in member adds three more. The lists
        // are in sorted order because the test sorts the sent names before comparing.
        const QStringList client = {"appkey", "nowos", "nowversion"};
        QTest::newRow("logged in") << true << (client + QStringList{"token", "uid", "username"});
        QTest::newRow("logged out") << false << client;
    }

    void firstLoadSendsTheFilterAndTheLogin() {
        QFETCH(bool, loggedIn);
        QFETCH(QStringList, fields);
        if (loggedIn)
            logInTestMember();
        m_portal->reply(kDeals, Reply::json(replies::dealList({replies::deal("1", QStringLiteral("火锅"))})));
        create();
        // The HUD check runs inside the action, right after the push, while the first load is
        // still out. Once loads returns, the HUD must be gone (checked at the end of this test).
        loads([this] {
            m_stack->push(m_vc, false);
            QVERIFY(platform::ProgressHud::isShown());
        });

        const FakePortal::Recorded sent = m_portal->last(kDeals);
        QCOMPARE(sent.method, QStringLiteral("POST"));
        // The filter travels in the query string, with all three values at 0 before any choice is
        // made. The client and login fields go in the POST form.
        QCOMPARE(sent.query.query(QUrl::FullyEncoded), QStringLiteral("gid=0&area=0&sid=0"));
        QStringList names = sent.formMap.keys();
        // Sorted so the comparison does not depend on the order in which formMap returns its keys.
        names.sort();
        QCOMPARE(names, fields);
        QCOMPARE(sent.formMap.value("appkey"), Config::instance().appKey);
        QCOMPARE(sent.formMap.value("nowos"), QStringLiteral("iOS"));
        if (loggedIn) {
            QCOMPARE(sent.formMap.value("uid"), QStringLiteral("12"));
            QCOMPARE(sent.formMap.value("username"), QStringLiteral("张 三"));
            QCOMPARE(sent.formMap.value("token"), QStringLiteral("tok+en"));
            // formMap holds decoded values, so the raw form is checked too. It must show the '+'
            // as %2B, since a bare '+' in a form body decodes as a space.
            QVERIFY(sent.rawForm.contains(QStringLiteral("token=tok%2Ben")));
        }
        QCOMPARE(m_vc->list().size(), 1);
        QVERIFY(!platform::ProgressHud::isShown());
    }

    // Each filter reaches the query escaped; a record without an id leaves its pair out.
    void filtersReachTheQuery_data() {
        QTest::addColumn<QString>("picker");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("subId");
        QTest::addColumn<QString>("query");
        // The escaping rows below show each reserved character percent-encoded: '&' as %26, ' ' as
        // %20, '/' as %2F, '=' as %3D.
        QTest::newRow("area") << "area"
                              << "3" << QString() << "gid=0&area=3&sid=0";
        QTest::newRow("all areas") << "area"
                                   << "0" << QString() << "gid=0&area=0&sid=0";
        QTest::newRow("area to escape") << "area"
                                        << "a&b c" << QString() << "gid=0&area=a%26b%20c&sid=0";
        // A null id drops the area pair entirely, giving "gid=0&sid=0". By contrast, the "all
        // areas" row sends id "0" and keeps area=0.
        QTest::newRow("area without id") << "area" << QString() << QString() << "gid=0&sid=0";
        QTest::newRow("category") << "cat"
                                  << "5"
                                  << "51"
                                  << "gid=5&area=0&sid=51";
        QTest::newRow("whole category") << "cat"
                                        << "5"
                                        << "0"
                                        << "gid=5&area=0&sid=0";
        QTest::newRow("category to escape") << "cat"
                                            << "5/6"
                                            << "=7"
                                            << "gid=5%2F6&area=0&sid=%3D7";
    }

    void filtersReachTheQuery() {
        QFETCH(QString, picker);
        QFETCH(QString, id);
        QFETCH(QString, subId);
        QFETCH(QString, query);
        m_portal->reply(kDeals, Reply::json(replies::dealList({replies::deal("1", QStringLiteral("火锅"))})));
        openAndLoad();
        QCOMPARE(m_vc->list().size(), 1);

        // The pick happens inside loads, so the test goes on only once the load it starts has
        // ended. The count of 2 is the first load plus this one.
        loads([&] {
            if (picker == QLatin1String("area"))
                m_vc->setSelecArea({id, QStringLiteral("东区")});
            else
                m_vc->setSelecCat({{id, QStringLiteral("美食")}, {subId, QStringLiteral("火锅")}});
        });
        QCOMPARE(m_portal->count(kDeals), 2);
        const FakePortal::Recorded sent = m_portal->last(kDeals);
        QCOMPARE(sent.query.query(QUrl::FullyEncoded), query);
        // The decoded query is also searched for the text "(null)", so a missing id cannot reach
        // the portal as that word.
        QVERIFY(!sent.query.query(QUrl::FullyDecoded).contains(QStringLiteral("(null)")));
        QVERIFY(sent.formMap.contains(QStringLiteral("appkey")));
    }

    void refreshSendsTheFilterWithAnEmptyForm() {
        logInTestMember();
        // The second argument to dealList carries the area records. arealist is expected to keep
        // that one record through the refresh below.
        m_portal->reply(kDeals, Reply::json(replies::dealList({replies::deal("1", QStringLiteral("火锅"))},
                                                              {QJsonObject{{"id", "3"}, {"name", "东区"}}})));
        openAndLoad();
        QCOMPARE(m_vc->list().size(), 1);
        loads([this] { m_vc->setSelecArea({QStringLiteral("3"), QStringLiteral("东区")}); });
        QCOMPARE(m_vc->list().size(), 1);

        // The 100 ms delay keeps the reply out long enough for the checks inside the action to see
        // the list while it is still loading.
        m_portal->reply(kDeals, Reply::json(replies::dealList({replies::deal("1", QStringLiteral("火锅")),
                                                               replies::deal("2", QStringLiteral("烧烤"))}))
                                    .withDelay(100));
        loads([this] {
            // Starts a refresh as a pull would. The checks that follow run while that load is
            // still out.
            m_vc->pagedList()->refreshControl()->beginRefreshing();
            QVERIFY(m_vc->list().isEmpty()); // the table shows no rows while it loads
            QCOMPARE(m_vc->tableView()->numberOfRows(0), 0);
            // The area record of the previous reply stays during the refresh, even though the
            // deals are gone.
            QCOMPARE(m_vc->arealist().size(), 1);
            QVERIFY(platform::ProgressHud::isShown());
        });
        const FakePortal::Recorded sent = m_portal->last(kDeals);
        QCOMPARE(sent.query.query(QUrl::FullyEncoded), QStringLiteral("gid=0&area=3&sid=0"));
        // Unlike a first load, a refresh sends an empty body. The area chosen earlier (3) still
        // goes in the query.
        QVERIFY(sent.body.isEmpty());
        QVERIFY(sent.formMap.isEmpty());

        QCOMPARE(m_vc->list().size(), 2);
        QCOMPARE(m_vc->tableView()->numberOfRows(0), 2);
        // Waited for rather than read at once, since the control may reach Normal only after the
        // load has ended.
        QTRY_COMPARE(m_vc->pagedList()->refreshControl()->state(), platform::PullToRefresh::State::Normal);
        QVERIFY(!platform::ProgressHud::isShown());
    }

    // A failed pull empties the list, but the pickers keep what the last reply offered.
    void refreshFailureKeepsThePickersRecords() {
        m_portal->reply(kDeals, Reply::json(replies::dealList({replies::deal("1", QStringLiteral("火锅"))},
                                                              {QJsonObject{{"id", "3"}, {"name", "东区"}}})));
        openAndLoad();
        QCOMPARE(m_vc->list().size(), 1);
        // A 500 status with an empty object is the failing reply for this pull.
        m_portal->reply(kDeals, Reply::json(QJsonObject{}, 500));
        const uitest::HudTextLog hud;
        loads([this] { m_vc->pagedList()->refreshControl()->beginRefreshing(); });
        QCOMPARE(hud.last(), QStringLiteral("无法获取数据,请检查网络或重试"));
        QCOMPARE(hud.lastLook(), platform::ProgressHud::Look::Error);
        QVERIFY(m_vc->list().isEmpty());
        // The failed pull empties the deals, but the area picker keeps the one record the first
        // reply offered.
        QCOMPARE(m_vc->arealist().size(), 1);
        QCOMPARE(m_vc->tableView()->numberOfRows(0), 0);
    }

    // A failed first load says so with the HUD's text, not the banner of an empty list, and leaves the
    // pickers nothing to offer.
    void firstLoadFailureShowsTheHudText() {
        // An HTML body labelled image/png is a reply that cannot be read as deal JSON, which
        // serves as the failing first load.
        m_portal->reply(kDeals, Reply::text("<html>oops</html>", "image/png"));
        const uitest::HudTextLog hud;
        openAndLoad();
        QCOMPARE(hud.last(), QStringLiteral("无法获取数据,请检查网络或重试"));
        QCOMPARE(hud.lastLook(), platform::ProgressHud::Look::Error);
        QVERIFY(!bannerTitles().contains(kErrorTitle));
        QCOMPARE(m_vc->tableView()->numberOfRows(0), 0);
        // With no readable reply, neither picker has any records.
        QVERIFY(m_vc->arealist().isEmpty());
        QVERIFY(m_vc->catlist().isEmpty());
    }

    // Opened from home with the portal down (nothing listens on its port): the list says so as a failed pull
    // does, with the HUD's text, and not as a list without deals.
    void portalDownShowsTheFailure() {
        // Listening on port 0 takes a free port. Closing the server again leaves that port with
        // nothing listening, so connections to it are refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QUrl down(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
        closed.close();
        // Both base URLs point at the closed port, so the home screen's requests and the deal
        // list's requests both fail.
        Config::instance().forumBaseUrl = down;
        Config::instance().groupBuyBaseUrl = down;
        platform::UserDefaults::standard().setString(QStringLiteral("isshowppt"), QStringLiteral("1"));
        auto* home = new ViewController;
        m_stack->push(home, false);
        QTRY_VERIFY(!bannerTitles().isEmpty());
        // The log is created only after the wait above, so it records the HUD from the button
        // press onwards.
        const uitest::HudTextLog hud;
        home->buttonPressed(ViewController::TagDeals);
        // Home pushes the list itself, so m_vc is taken from the top of the stack rather than from
        // create().
        m_vc = qobject_cast<TgVC*>(m_stack->topViewController());
        QVERIFY(m_vc);
        QTRY_VERIFY(!m_vc->pagedList()->isLoading());
        // Starts as Spinner, so the comparison with Error can pass only if saw() wrote a look for
        // the matching text.
        platform::ProgressHud::Look look = platform::ProgressHud::Look::Spinner;
        QVERIFY(hud.saw(failures::kNoData, &look));
        QCOMPARE(look, platform::ProgressHud::Look::Error);
        QVERIFY(!bannerTitles().contains(kErrorTitle));
        QCOMPARE(m_vc->tableView()->numberOfRows(0), 0);
    }

    // No deals for the filter: the error banner, queued behind the tips; on a refresh, nothing.
    void emptyListBannerOnFirstLoadOnly_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("banner");
        // An empty "then" means the reply under test answers the first load. Otherwise the first
        // load gets one deal, and the reply answers the refresh or the area choice that follows.
        const QString first;
        QTest::newRow("first load, empty teams") << replies::dealList({}) << first << true;
        // A missing teams key, an error "1" refusal and a teams value that is a string all count
        // as no deals, so each shows the banner.
        QTest::newRow("first load, no teams") << QJsonObject{{"error", "0"}, {"data", QJsonObject{}}} << first << true;
        QTest::newRow("first load, refusal")
            << QJsonObject{{"error", "1"}, {"data", QJsonObject{{"msg", "系统维护"}}}} << first << true;
        QTest::newRow("first load, teams of the wrong type")
            << QJsonObject{{"error", "0"}, {"data", QJsonObject{{"teams", "none"}}}} << first << true;
        QTest::newRow("first load, deals")
            << replies::dealList({replies::deal("1", QStringLiteral("火锅"))}) << first << false;
        // A pull that returns no deals shows no banner, while choosing an area that returns none
        // does.
        QTest::newRow("refresh, empty teams") << replies::dealList({}) << "refresh" << false;
        QTest::newRow("area chosen, empty teams") << replies::dealList({}) << "area" << true;
    }

    void emptyListBannerOnFirstLoadOnly() {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, then);
        QFETCH(bool, banner);
        // The two replies are served in order: one deal for the first load, then the reply under
        // test for the next request.
        if (!then.isEmpty())
            m_portal->reply(kDeals, {Reply::json(replies::dealList({replies::deal("1", QStringLiteral("火锅"))})),
                                     Reply::json(reply)});
        else
            m_portal->reply(kDeals, Reply::json(reply));
        openAndLoad();
        QVERIFY(!platform::ProgressHud::isShown());
        if (then == QLatin1String("refresh")) {
            loads([this] { m_vc->pagedList()->refreshControl()->beginRefreshing(); });
            QTRY_COMPARE(m_vc->pagedList()->refreshControl()->state(), platform::PullToRefresh::State::Normal);
        } else if (then == QLatin1String("area")) {
            // No error banner may exist yet, so any error banner found afterwards came from the
            // area's load.
            QVERIFY(!bannerTitles().contains(kErrorTitle));
            loads([this] { m_vc->setSelecArea({QStringLiteral("2"), QStringLiteral("西区")}); });
        }
        const QStringList titles = bannerTitles();
        // The tips banner is first in the queue in every row, with the error banner, when there is
        // one, behind it.
        QCOMPARE(titles.value(0), QStringLiteral("团购提示"));
        QCOMPARE(titles.contains(kErrorTitle), banner);
        if (banner) {
            // Relies on bannerTitles() listing banners in the same order as
            // NotificationBanner::all(window()), so the title's index picks out the matching
            // banner.
            NotificationBanner* error = NotificationBanner::all(window()).at(int(titles.indexOf(kErrorTitle)));
            QCOMPARE(error->message(), QStringLiteral("请检查网络 或 重新选择筛选条件试一下!"));
            QCOMPARE(error->type(), NotificationBanner::Type::Error);
            QCOMPARE(error->duration(), 10.0);
        }
        // One row is expected only when the first load returns deals and nothing follows. Every
        // second load here returns no teams, and every first-load banner row has no deals either.
        QCOMPARE(m_vc->tableView()->numberOfRows(0), !then.isEmpty() || banner ? 0 : 1);
    }

    void tipsBanner() {
        m_portal->reply(kDeals, Reply::json(replies::dealList({replies::deal("1", QStringLiteral("火锅"))})));
        // Opened without waiting, so the tips banner is checked while the first load may still be
        // out. The row count is then waited for.
        open();
        NotificationBanner* tips = uitest::currentBanner();
        QVERIFY(tips);
        QCOMPARE(tips->title(), QStringLiteral("团购提示"));
        QCOMPARE(tips->message(), QStringLiteral("请点击导航条上\"分类\"、\"区域\"等选项可以更精确筛选你喜欢的商品"));
        QCOMPARE(tips->type(), NotificationBanner::Type::Success);
        QCOMPARE(tips->duration(), 5.0);
        QTRY_COMPARE(m_vc->list().size(), 1);
        // Tapping the tips banner dismisses it. The list has a deal, so no error banner was queued
        // behind it, and the queue ends up empty.
        tips->tap();
        QCOMPARE(bannerTitles(), QStringList());
    }

    void rowShowsTheDeal_data() {
        QTest::addColumn<QJsonValue>("teamPrice");
        QTest::addColumn<QJsonValue>("marketPrice");
        QTest::addColumn<QString>("teamText");
        QTest::addColumn<QString>("marketText");
        // Text prices show as sent, and numeric prices keep their digits (12345.67 stays
        // 12345.67). Either way "元" is appended. An absent or null price gives an empty label
        // rather than a bare "元".
        QTest::newRow("texts as sent") << QJsonValue("12.5") << QJsonValue("30") << "12.5元"
                                       << "30元";
        QTest::newRow("numbers keep their digits") << QJsonValue(12345.67) << QJsonValue(19.99) << "12345.67元"
                                                   << "19.99元";
        QTest::newRow("missing prices") << QJsonValue(QJsonValue::Undefined) << QJsonValue(QJsonValue::Null) << ""
                                        << "";
    }

    void rowShowsTheDeal() {
        QFETCH(QJsonValue, teamPrice);
        QFETCH(QJsonValue, marketPrice);
        QFETCH(QString, teamText);
        QFETCH(QString, marketText);
        // The markup in the title must show literally, which the PlainText format check below
        // confirms.
        QJsonObject d = replies::deal("7", QStringLiteral("双人火锅套餐 <b>特价</b>"))
                            .set("team_price", teamPrice)
                            .set("market_price", marketPrice);
        // Removed outright so the reply lacks the team_price key altogether, rather than carrying
        // it with some value.
        if (teamPrice.isUndefined())
            d.remove("team_price");
        m_portal->reply(kDeals, Reply::json(replies::dealList({d})));
        open();
        QTRY_COMPARE(m_vc->tableView()->numberOfRows(0), 1);
        QTRY_VERIFY(cellAt(0));
        TgListCell* cell = cellAt(0);
        QCOMPARE(cell->title()->text(), QStringLiteral("双人火锅套餐 <b>特价</b>"));
        QCOMPARE(cell->title()->textFormat(), Qt::PlainText);
        QCOMPARE(cell->team_price()->text(), teamText);
        QCOMPARE(cell->market_price()->text(), marketText);
        QCOMPARE(cell->end_date()->text(), QStringLiteral("2014-06-30"));
        QCOMPARE(cell->current_point()->text(), QStringLiteral("8人购买"));
        QCOMPARE(cell->productpic()->imageUrl(), QUrl(QStringLiteral("http://127.0.0.1:1/static/team/7.jpg")));
        // The buy button's "tag" property holds the deal id as an integer. openingADeal shows that
        // this is the value the buy button opens by.
        QCOMPARE(cell->buybtn()->property("tag").toLongLong(), 7);
    }

    // Prices show as sent, whole, however long, in labels that stay apart and clear of the buy button.
    void pricesShowWhole_data() {
        QTest::addColumn<QJsonValue>("teamPrice");
        QTest::addColumn<QJsonValue>("marketPrice");
        QTest::newRow("usual") << QJsonValue("98.00") << QJsonValue("128.00");
        QTest::newRow("whole numbers") << QJsonValue("8") << QJsonValue("10");
        QTest::newRow("thousands") << QJsonValue("12345.67") << QJsonValue("19999.00");
        QTest::newRow("hundred thousands") << QJsonValue("99999.99") << QJsonValue("129999.99");
        QTest::newRow("numbers") << QJsonValue(12345.67) << QJsonValue(23456.5);
        QTest::newRow("market price only") << QJsonValue(QJsonValue::Null) << QJsonValue("1288.00");
    }

    void pricesShowWhole() {
        QFETCH(QJsonValue, teamPrice);
        QFETCH(QJsonValue, marketPrice);
        m_portal->reply(kDeals, Reply::json(replies::dealList({replies::deal("7", QStringLiteral("双人火锅套餐"))
                                                                   .set("team_price", teamPrice)
                                                                   .set("market_price", marketPrice)})));
        open();
        QTRY_VERIFY(cellAt(0));
        TgListCell* cell = cellAt(0);
        // Builds the expected label text: the price's JSON text plus "元", or an empty string when
        // that text is empty. This covers the null team price in "market price only".
        const auto asSent = [](const QJsonValue& price) {
            const QString text = platform::json::text(price);
            return text.isEmpty() ? QString() : text + QStringLiteral("元");
        };
        QCOMPARE(cell->team_price()->text(), asSent(teamPrice));
        QCOMPARE(cell->market_price()->text(), asSent(marketPrice));
        // Every row has a market price, so the strike line checked by verifyPricesWhole has text
        // to cross.
        QVERIFY(!cell->market_price()->text().isEmpty());
        verifyPricesWhole(cell);
    }

    // Row height: the title's wrapped height plus 294; parts placed below the title.
    void rowHeightFollowsTheTitle_data() {
        QTest::addColumn<QString>("rawTitle");
        QTest::addColumn<QString>("title");
        const QString longTitle = QStringLiteral("仅售88元，价值200元的双人自助火锅，节假日通用，免费WiFi，"
                                                 "另有饮料畅饮一份，欢迎品尝");
        QTest::newRow("one line") << encoded("火锅") << "火锅";
        QTest::newRow("wrapped") << encoded(longTitle) << longTitle;
        // "***" is not valid Base64, so no title shows. That row, like the empty one, expects h =
        // 0 and a row of exactly 294.
        QTest::newRow("bad Base64") << "***" << QString();
        QTest::newRow("empty") << ""
                               << "";
    }

    void rowHeightFollowsTheTitle() {
        QFETCH(QString, rawTitle);
        QFETCH(QString, title);
        QJsonObject d = replies::deal("1", QString());
        d.insert("title", rawTitle);
        m_portal->reply(kDeals, Reply::json(replies::dealList({d, replies::deal("2", QStringLiteral("第二"))})));
        open();
        QTRY_COMPARE(m_vc->tableView()->numberOfRows(0), 2);

        // h is the title's wrapped height at width 280, the title label's width, or 0 with no
        // title. For h = 0: picture at y 30, prices at 210 and 218, buy button at 200, footer at
        // 250 to 289, row 294.
        const int h = title.isEmpty() ? 0 : platform::TextMeasurer::heightForText(title, TgListCell::titleFont(), 280);
        // Only titles over 20 characters must wrap, and this checks that the long one really
        // measures taller than a short one.
        if (title.size() > 20)
            QVERIFY(h > platform::TextMeasurer::heightForText(QStringLiteral("火锅"), TgListCell::titleFont(), 280));
        // The layout stacks as follows. The title ends at h+20, the 160-high picture ends at
        // h+190, the buy button ends at h+240, and the 40-high footer starts at h+250 and ends at
        // h+290. That leaves 4 below it, for h+294 in all.
        QCOMPARE(m_vc->tableView()->rectForRow({0, 0}).height(), qreal(h + 294));
        QTRY_VERIFY(cellAt(0));
        TgListCell* cell = cellAt(0);
        QCOMPARE(cell->title()->geometry(), QRect(20, 20, 280, h));
        QCOMPARE(cell->productpic()->geometry(), QRect(20, h + 30, 280, 160));
        QCOMPARE(cell->team_price()->geometry(), QRect(20, h + 210, 100, 30));
        QCOMPARE(cell->market_price()->geometry(), QRect(130, h + 218, 80, 21));
        // The strike line's top sits 11 below the market label's top (h+218), inside that label's
        // 21-pixel height.
        QCOMPARE(cell->strikeLine()->geometry().top(), h + 229);
        verifyPricesWhole(cell);
        QCOMPARE(cell->buybtn()->geometry(), QRect(210, h + 200, 90, 40));
        QCOMPARE(cell->footerbar()->geometry(), QRect(9, h + 250, 303, 40));
        // QRect::bottom() is top + height - 1, so one is added to reach the footer's lower edge at
        // h+290.
        QCOMPARE(cell->footerbar()->geometry().bottom() + 1, h + 290);
    }

    // A title of thousands of characters keeps its row to a few lines ending in "…": the row, its price and
    // its buy button show on one screen.
    void longTitleKeepsItsRowShort() {
        // The sentence is 26 characters, so the title repeated 150 times is 3900 characters long.
        const QString title = QStringLiteral("仅售88元，价值200元的双人自助火锅，节假日通用。").repeated(150);
        m_portal->reply(kDeals, Reply::json(replies::dealList(
                                    {replies::deal("1", title), replies::deal("2", QStringLiteral("第二"))})));
        open();
        QTRY_COMPARE(m_vc->tableView()->numberOfRows(0), 2);
        // However long the title, the row must stay shorter than the table's visible height.
        QVERIFY(m_vc->tableView()->rectForRow({0, 0}).height() < m_vc->tableView()->height());
        QTRY_VERIFY(cellAt(0));
        auto* label = qobject_cast<platform::ElidedLabel*>(cellAt(0)->title());
        QVERIFY(label);
        // The title must wrap to several lines, begin with the title's own text, and end in the
        // ellipsis character U+2026.
        QVERIFY(label->shownLines().size() > 1);
        QVERIFY(title.startsWith(label->shownLines().constFirst()));
        QVERIFY(label->shownText().endsWith(QChar(0x2026)));
        // Any layout findings for the row are printed in the failure message.
        const QStringList faults = layoutcheck::findings(cellAt(0));
        QVERIFY2(faults.isEmpty(), qPrintable(layoutcheck::report(QStringLiteral("row"), faults)));
    }

    // A reused row keeps exactly one strike line and one of each footer icon.
    void reusedRowsKeepOneOfEachPart() {
        QJsonArray teams;
        // Thirty deals are more than fit on screen, so scrolling to the end and back makes the
        // table reuse cells.
        for (int i = 1; i <= 30; ++i)
            teams.append(replies::deal(QString::number(i), QStringLiteral("团购 %1").arg(i)));
        m_portal->reply(kDeals, Reply::json(replies::dealList(teams)));
        open();
        QTRY_COMPARE(m_vc->tableView()->numberOfRows(0), 30);
        // Both scrolls are unanimated. The cells shown at the top afterwards have already held
        // other rows.
        m_vc->tableView()->scrollToRow({0, 29}, platform::TableView::ScrollPosition::Bottom, false);
        QTRY_VERIFY(cellAt(29));
        m_vc->tableView()->scrollToRow({0, 0}, platform::TableView::ScrollPosition::Top, false);
        QTRY_VERIFY(cellAt(0));
        for (platform::TableViewCell* visible : m_vc->tableView()->visibleCells()) {
            QCOMPARE(visible->findChildren<QWidget*>(QStringLiteral("strikeLine")).size(), 1);
            QCOMPARE(visible->findChildren<QWidget*>(QStringLiteral("endDateIcon")).size(), 1);
            QCOMPARE(visible->findChildren<QWidget*>(QStringLiteral("buyersIcon")).size(), 1);
            QCOMPARE(visible->findChildren<QPushButton*>(QStringLiteral("buybtn")).size(), 1);
        }
        // The reused cell at row 0 shows row 0's title, not the title of the row it held before.
        QCOMPARE(cellAt(0)->title()->text(), QStringLiteral("团购 1"));
    }

    // The buy button opens the deal by the integer value of its id, a row tap by the id as sent.
    void openingADeal_data() {
        QTest::addColumn<bool>("buyButton");
        QTest::addColumn<QString>("tid");
        // With the id sent as "007", the buy button opens the deal as "7", the integer value of
        // its tag, while a row tap passes "007" as sent.
        QTest::newRow("buy button") << true << "7";
        QTest::newRow("row tap") << false << "007";
    }

    void openingADeal() {
        QFETCH(bool, buyButton);
        QFETCH(QString, tid);
        m_portal->reply(kDeals, Reply::json(replies::dealList({replies::deal("007", QStringLiteral("火锅"))})));
        open();
        QTRY_VERIFY(cellAt(0));
        // Read before opening the deal. After the push, the bar's tint must be unchanged (checked
        // at the end of this test).
        const QColor tint = m_stack->navigationBar()->tintColor();
        if (buyButton)
            uitest::tap(cellAt(0)->buybtn());
        else
            m_vc->tableView()->selectRow({0, 0});

        auto* detail = qobject_cast<TgDetailVC*>(m_stack->topViewController());
        QVERIFY(detail);
        QCOMPARE(detail->tid(), tid);
        QCOMPARE(detail->title(), QStringLiteral("团购详情"));
        QVERIFY(detail->hidesBottomBarWhenPushed());
        // The list's own back item, shown on the detail screen's bar, carries the list's title and
        // a stretchable background image.
        platform::BarButtonItem* back = m_vc->navigationItem().backItem();
        QVERIFY(back);
        QCOMPARE(back->title(), QStringLiteral("本城团购"));
        QCOMPARE(back->backgroundImageName(), QStringLiteral("btn_navleft.png"));
        QCOMPARE(back->backgroundCapInsets(), (platform::EdgeInsets{0, 18, 0, 8}));
        QCOMPARE(m_stack->navigationBar()->tintColor(), tint);
    }

    void navigationBarNamesTheFilter_data() {
        QTest::addColumn<QString>("areaName");
        QTest::addColumn<QString>("rightTitle");
        QTest::newRow("named area") << "东区"
                                    << "东区";
        // An empty area name leaves the button on its default title rather than blank.
        QTest::newRow("empty name") << ""
                                    << "区域";
    }

    void navigationBarNamesTheFilter() {
        QFETCH(QString, areaName);
        QFETCH(QString, rightTitle);
        m_portal->reply(kDeals, Reply::json(replies::dealList({replies::deal("1", QStringLiteral("火锅"))})));
        open();
        // Before any choice is made, the right button and the title view's "t" label show their
        // default names.
        QCOMPARE(m_stack->navigationBar()->rightButton()->text(), QStringLiteral("区域"));
        auto* label = titlePart<QLabel>(QStringLiteral("t"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("分类"));
        QCOMPARE(titlePart<QLabel>(QStringLiteral("mapLabel"))->text(), QStringLiteral("地图"));

        // Pushes the category picker. With it on top, the stack holds three screens.
        m_vc->clickNavTitleButton();
        QTRY_COMPARE(m_stack->viewControllers().size(), 3);
        // Choosing a category returns to the list at once, as the next line checks without
        // waiting. The sub-category's name ("火锅") becomes the title label's text.
        m_vc->setSelecCat(
            {{QStringLiteral("5"), QStringLiteral("美食")}, {QStringLiteral("51"), QStringLiteral("火锅")}});
        QCOMPARE(m_stack->topViewController(), m_vc.data());
        label = titlePart<QLabel>(QStringLiteral("t"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("火锅"));

        // Pushes the area picker. Unlike the category choice, the return to the list after the
        // area choice is waited for.
        m_vc->tgMore();
        QTRY_COMPARE(m_stack->viewControllers().size(), 3);
        m_vc->setSelecArea({QStringLiteral("9"), areaName});
        QTRY_COMPARE(m_stack->topViewController(), m_vc.data());
        QCOMPARE(m_stack->navigationBar()->rightButton()->text(), rightTitle);
    }

    // The chosen names show whole where they fit; a long category name ends in "…" clear of its arrow.
    void navigationBarFitsTheNames_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("area");
        QTest::addColumn<bool>("categoryWhole");
        QTest::newRow("short names") << "火锅"
                                     << "城关区" << true;
        QTest::newRow("all areas") << "所有分类"
                                   << "所有区域" << true;
        // This category name is too long for the title view, so it must show cut short with an
        // ellipsis.
        QTest::newRow("long category") << "本城特色农家乐与自助烧烤"
                                       << "本城开发区" << false;
    }

    void navigationBarFitsTheNames() {
        QFETCH(QString, category);
        QFETCH(QString, area);
        QFETCH(bool, categoryWhole);
        m_portal->reply(kDeals, Reply::json(replies::dealList({replies::deal("1", QStringLiteral("火锅"))})));
        open();
        m_vc->clickNavTitleButton();
        QTRY_COMPARE(m_stack->viewControllers().size(), 3);
        m_vc->setSelecCat({{QStringLiteral("5"), QStringLiteral("美食")}, {QStringLiteral("51"), category}});
        m_vc->tgMore();
        QTRY_COMPARE(m_stack->viewControllers().size(), 3);
        // Area "-1" names the button without starting a load (see areaMinusOneLoadsNothing), so
        // the bar is measured with no load running.
        m_vc->setSelecArea({QStringLiteral("-1"), area});
        QTRY_COMPARE(m_stack->topViewController(), m_vc.data());

        platform::NavigationBar* bar = m_stack->navigationBar();
        platform::BarButton* areaButton = bar->rightButton();
        QCOMPARE(areaButton->text(), area);
        // The area name must show whole on the button and the button must stay inside the bar.
        QCOMPARE(areaButton->shownText(), area);
        QVERIFY(bar->rect().contains(areaButton->geometry()));
        QWidget* titleView = m_vc->navigationItem().titleView();
        // The title view keeps its size between the back button and the area button.
        QVERIFY(!titleView->geometry().intersects(areaButton->geometry()));
        QVERIFY(!titleView->geometry().intersects(bar->backButton()->geometry()));
        QVERIFY(bar->rect().contains(titleView->geometry()));

        auto* label = titlePart<platform::ElidedLabel>(QStringLiteral("t"));
        QVERIFY(label);
        QCOMPARE(label->text(), category);
        if (categoryWhole) {
            QCOMPARE(label->shownText(), category);
        } else {
            QVERIFY(label->shownText().endsWith(QChar(0x2026)));
            // chopped(1) drops the ellipsis, and what remains must be a prefix of the full name.
            QVERIFY(category.startsWith(label->shownText().chopped(1)));
        }
        // The text stays inside its label and off the arrow.
        const QRect text = label->shownTextRect().translated(label->geometry().topLeft());
        QVERIFY(label->geometry().contains(text));
        auto* arrow = titlePart(QStringLiteral("categoryArrow"));
        QVERIFY(arrow);
        QVERIFY(!text.intersects(arrow->geometry()));
    }

    // Area "-1" is named in the bar but sends nothing.
    void areaMinusOneLoadsNothing() {
        m_portal->reply(kDeals, Reply::json(replies::dealList({replies::deal("1", QStringLiteral("火锅"))})));
        openAndLoad();
        QCOMPARE(m_vc->list().size(), 1);
        m_vc->tgMore();
        QTRY_COMPARE(m_stack->viewControllers().size(), 3);
        // The choice is stored and named in the bar, and the check right after it shows no load
        // started.
        m_vc->setSelecArea({QStringLiteral("-1"), QStringLiteral("附近")});
        QVERIFY(!m_vc->pagedList()->isLoading());
        QTRY_COMPARE(m_stack->topViewController(), m_vc.data());
        QCOMPARE(m_stack->navigationBar()->rightButton()->text(), QStringLiteral("附近"));
        QCOMPARE(m_vc->area(), QStringLiteral("-1"));
        // After settle(), the count still being 1 shows no request went out later either, and the
        // deal from the first load stays.
        QVERIFY(settle());
        QCOMPARE(m_portal->count(kDeals), 1);
        QCOMPARE(m_vc->list().size(), 1);
    }

    // The bar's buttons open the pickers with the records of the last reply.
    void barButtonsOpenThePickers() {
        // The reply carries one deal, one area record and two category records for the pickers.
        m_portal->reply(kDeals,
                        Reply::json(replies::dealList(
                            {replies::deal("1", QStringLiteral("火锅"))}, {QJsonObject{{"id", "3"}, {"name", "东区"}}},
                            {QJsonObject{{"id", "5"}, {"name", "美食"}}, QJsonObject{{"id", "6"}, {"name", "娱乐"}}})));
        open();
        QTRY_COMPARE(m_vc->catlist().size(), 2);

        uitest::tap(m_stack->navigationBar()->rightButton());
        auto* areas = qobject_cast<TgSelectAreaVC*>(m_stack->topViewController());
        QVERIFY(areas);
        QCOMPARE(areas->title(), QStringLiteral("请选择区域"));
        QVERIFY(areas->hidesBottomBarWhenPushed());
        // The one area record shows at index 1, behind one extra entry. Likewise the two
        // categories give three entries, with the last record at index 2.
        QCOMPARE(areas->mylist().size(), 2);
        QCOMPARE(areas->mylist().at(1), (TgArea{QStringLiteral("3"), QStringLiteral("东区")}));
        m_stack->pop(false);
        QTRY_COMPARE(m_stack->topViewController(), m_vc.data());

        uitest::tap(titlePart(QStringLiteral("categoryButton")));
        auto* cats = qobject_cast<TgSelectCatVC*>(m_stack->topViewController());
        QVERIFY(cats);
        QCOMPARE(cats->title(), QStringLiteral("请选择分类"));
        QCOMPARE(cats->mylist().size(), 3);
        QCOMPARE(cats->mylist().at(2), (TgCategory{QStringLiteral("6"), QStringLiteral("娱乐")}));
        m_stack->pop(false);
        QTRY_COMPARE(m_stack->topViewController(), m_vc.data());

        // The map button opens the deal map with the deals shown.
        uitest::tap(titlePart(QStringLiteral("mapButton")));
        auto* map = qobject_cast<TgMapVC*>(m_stack->topViewController());
        QVERIFY(map);
        QCOMPARE(map->title(), QStringLiteral("地图查看"));
        // The map receives the one deal the list holds.
        QCOMPARE(map->plist().size(), 1);
    }

    // The sample portal filters its deals as the portal does and sends titles the list decodes.
    void samplePortalFiltersTheDeals_data() {
        QTest::addColumn<QString>("gid");
        QTest::addColumn<QString>("sid");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QStringList>("ids");
        // The expected ids are listed in the order the list holds them after both filters are
        // applied.
        QTest::newRow("everything") << "0"
                                    << "0"
                                    << "0" << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"};
        QTest::newRow("one area") << "0"
                                  << "0"
                                  << "2" << QStringList{"2", "5"};
        QTest::newRow("whole category") << "1"
                                        << "0"
                                        << "0" << QStringList{"1", "2", "5", "8"};
        QTest::newRow("sub-category") << "1"
                                      << "12"
                                      << "0" << QStringList{"5", "8"};
        QTest::newRow("category in an area") << "1"
                                             << "0"
                                             << "1" << QStringList{"1", "8"};
        QTest::newRow("nothing there") << "2"
                                       << "0"
                                       << "3" << QStringList();
    }

    void samplePortalFiltersTheDeals() {
        QFETCH(QString, gid);
        QFETCH(QString, sid);
        QFETCH(QString, area);
        QFETCH(QStringList, ids);
        // SAMPLE_PORTAL_DATA_DIR is a build-time macro. start(0) lets the sample take any free
        // port, and 0 back means it did not start.
        SamplePortal sample(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        const quint16 port = sample.start(0);
        QVERIFY(port != 0);
        // Pointed at the sample before the push, so the first load goes to it.
        Config::instance().groupBuyBaseUrl = sample.baseUrl();
        m_vc = new TgVC;
        m_stack->push(m_vc, false);
        // The unfiltered first load gives 8 deals, 4 area records and 4 category records.
        QTRY_COMPARE(m_vc->list().size(), 8);
        QCOMPARE(m_vc->arealist().size(), 4);
        QCOMPARE(m_vc->catlist().size(), 4);
        for (const TgDeal& deal : m_vc->list()) {
            // Each title decodes to non-empty text, and each image URL points at the port the
            // sample took.
            QVERIFY2(!deal.title.isEmpty(), qPrintable(deal.id));
            QVERIFY(deal.large_image_url.startsWith(QStringLiteral("http://127.0.0.1:%1/static/").arg(port)));
        }

        // The category choice and the area choice each start a load, so loads waits for two. The
        // final list comes from a request that carries both filters.
        loads(
            [&] {
                m_vc->setSelecCat({{gid, QStringLiteral("类")}, {sid, QStringLiteral("类")}});
                m_vc->setSelecArea({area, QStringLiteral("区")});
            },
            2);
        QVERIFY(!platform::ProgressHud::isShown());
        QStringList shown;
        for (const TgDeal& deal : m_vc->list())
            shown << deal.id;
        QCOMPARE(shown, ids);
    }

    // ---- what every list does

    void sharedCases_data() { pagedlistcases::addRows(DealListProbe()); }
    // Each run gets a fresh probe, which supplies the deal list's replies and answers to the
    // shared cases.
    void sharedCases() { pagedlistcases::run(DealListProbe(), *this); }
};

// Creates the application object and runs each private slot as a test function, using the matching
// _data slot for its rows.
QTEST_MAIN(TestDealList)
#include "tst_deal_list.moc"
