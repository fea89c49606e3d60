// The member's coupon list: its "app_mycoupon.php" requests on the first load and on a pull, the rows and
// their texts from replies of every shape, refusals, the login it needs, the list against the sample
// portal; then what it shares with every list, run over this screen.

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

#include "FakePortal.h"
#include "LayoutCheck.h"
#include "ListScreenFixture.h"
#include "PagedListCases.h"
#include "SamplePortal.h"
#include "UiHelpers.h"
#include "app/groupbuy/TgMyCouponCell.h"
#include "app/groupbuy/TgMyCouponVC.h"
#include "core/Config.h"
#include "core/Session.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/Window.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/ElidedLabel.h"
#include "platform/views/PullToRefresh.h"
#include "platform/views/StretchedImageView.h"

using platform::ProgressHud;
using platform::PullToRefresh;
using Reply = FakePortal::Reply;

namespace {

// Key under which the fake portal is given replies and asked for recorded requests and counts; the
// probe hands the same key to the shared cases.
const QString kCoupons = QStringLiteral("/api/app_mycoupon.php");
// Title set on every opened list, both by open and by the probe's create.
const QString kTitle = QStringLiteral("我的团购券");
// HUD text expected when a reply is neither a success nor a refusal with a message. The
// replyShapes rows show these cases: no error key, a body that is not an object, a refusal without
// msg, and a 500 status.
const QString kNoData = QStringLiteral("无法获取数据,请检查网络或重试");

// One coupon record with all five fields as strings made from the id: id 3 gives title 团购3, id "3"
// and secret CODE3. Every coupon gets the same end date and price.
QJsonObject coupon(int id) {
    return QJsonObject{{"cptitle", QStringLiteral("团购%1").arg(id)},
                       {"id", QString::number(id)},
                       {"secret", QStringLiteral("CODE%1").arg(id)},
                       {"cpendymd", "2013-09-30"},
                       {"team_price", "25.50"}};
}

// Wraps coupons for the given ids, in order, in the success envelope with error as the string "0".
// An empty id list gives an empty data array, which shows as no rows.
Reply coupons(const QList<int>& ids) {
    QJsonArray list;
    for (int id : ids)
        list.append(coupon(id));
    return Reply::json(QJsonObject{{"error", "0"}, {"data", list}});
}

// Refusal envelope: error "1" with the text in data.msg, which the screen shows as the error HUD
// text.
Reply refusal(const QString& message) {
    return Reply::json(QJsonObject{{"error", "1"}, {"data", QJsonObject{{"msg", message}}}});
}

// Reduces a coupon list to its ids in order, so a comparison checks both which coupons came
// through and their order.
QStringList couponIds(const QList<CouponRecord>& list) {
    return ListScreenFixture::idsOf(list, &CouponRecord::id);
}

// The coupon list, for the cases every list shares: no pages, pull-to-refresh, the HUD's text after a
// failed first load, no rows while a load that replaces them runs.
class CouponListProbe : public PagedListProbe {
public:
    // The shared cases register replies and count requests under this path.
    QString key() const override { return kCoupons; }
    Reply rows(const QList<int>& ids) const override { return coupons(ids); }
    // Logs the test member in first, because without a usable user id the screen alerts and sends
    // nothing, as loggedOutIsAskedToLogIn shows.
    platform::Screen* create() const override {
        ListScreenFixture::logInTestMember();
        auto* list = new TgMyCouponVC;
        list->setTitle(kTitle);
        return list;
    }
    // The static_cast assumes the screen passed in was made by create above.
    PagedListCore* list(platform::Screen* screen) const override {
        return static_cast<TgMyCouponVC*>(screen)->pagedList();
    }
    QStringList ids(platform::Screen* screen) const override {
        return couponIds(static_cast<TgMyCouponVC*>(screen)->list());
    }
    FirstLoadFailure firstLoadFailure() const override { return {}; }
    // The coupon list fetches every coupon in one request, so the shared cases skip their paging
    // checks; a pull sends only the three login fields.
    bool pages() const override { return false; }
    // Declares that rows are cleared while a replacing load runs, so the shared cases expect an
    // empty table during it.
    bool emptiesWhileLoading() const override { return true; }
};

} // namespace

class TestCoupons : public QObject, public ListScreenFixture {
    Q_OBJECT

private:
    // QPointer turns null if the screen is deleted, for example by teardown, instead of dangling.
    QPointer<TgMyCouponVC> m_vc;

    // The user centre pushes the list with its title; returns once the first load has ended.
    TgMyCouponVC* open() {
        m_vc = new TgMyCouponVC;
        m_vc->setTitle(kTitle);
        // Set before the push, as the user centre does when it pushes this list.
        m_vc->setHidesBottomBarWhenPushed(true);
        // The push runs inside endLoads, so the wait covers the first load that the push starts.
        endLoads(m_vc->pagedList(), [this] { m_stack->push(m_vc, false); });
        return m_vc;
    }

    // Starts a reload through the refresh control and, like open, returns once that load has
    // ended, so checks after it see the reply applied.
    void pull() {
        endLoads(m_vc->pagedList(), [this] { m_vc->refreshControl()->beginRefreshing(); });
    }

    // Rows the table reports for its only section. Tests check this alongside list(), because the
    // model and the table can disagree if the table is not reloaded.
    int shown() const { return m_vc->msgtable()->numberOfRows(0); }

    TgMyCouponCell* cellAt(int row) const {
        // qobject_cast gives null for a cell of another type, which callers catch with QVERIFY
        // before use.
        return qobject_cast<TgMyCouponCell*>(m_vc->msgtable()->cellForRow({0, row}));
    }

    static QStringList textsOf(const TgMyCouponCell* cell) {
        // Texts in the order title, number, code, end date and price, matching the rowTexts
        // expectations.
        return {cell->titleview()->text(), cell->cpnum()->text(), cell->cpcode()->text(), cell->cpendtime()->text(),
                cell->cpprice()->text()};
    }

private Q_SLOTS:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // ---- requests

    void firstLoadSendsTheLoginTheTypeAndTheClient() {
        // The portal is given the reply before open, because the first request goes out during the
        // push.
        logInTestMember();
        m_portal->reply(kCoupons, coupons({1}));
        open();
        const FakePortal::Recorded sent = m_portal->last(kCoupons);
        QCOMPARE(sent.method, QStringLiteral("POST"));
        QCOMPARE(sent.path, kCoupons);
        // An empty query means every parameter travels in the POST form.
        QVERIFY(sent.query.isEmpty());
        QCOMPARE(sent.formMap.value(QStringLiteral("muid")), QStringLiteral("12"));
        // A username with a space checks that the form keeps the text as stored.
        QCOMPARE(sent.formMap.value(QStringLiteral("musername")), QStringLiteral("张 三"));
        // A plus in the token checks form escaping, since an unescaped plus in a form body decodes
        // as a space.
        QCOMPARE(sent.formMap.value(QStringLiteral("mtoken")), QStringLiteral("tok+en"));
        QCOMPARE(sent.formMap.value(QStringLiteral("coupontype")), QStringLiteral("0"));
        QCOMPARE(sent.formMap.value(QStringLiteral("appkey")), kAppKey);
        QCOMPARE(sent.formMap.value(QStringLiteral("nowos")), QStringLiteral("iOS"));
        QCOMPARE(sent.formMap.value(QStringLiteral("nowversion")), QStringLiteral("1.4"));
        // Exactly seven fields: the three login fields, coupontype "0", and the three client
        // fields appkey, nowos and nowversion.
        QCOMPARE(sent.formMap.size(), 7);
    }

    // A pull sends the login alone, read anew: a login changed meanwhile goes out as it now is.
    void pullSendsTheLoginAlone() {
        logInTestMember();
        m_portal->reply(kCoupons, coupons({1}));
        open();
        // Only the stored token changes after the first load, so "fresh" in the pull proves the
        // pull reads UserDefaults again instead of reusing the first request's values.
        platform::UserDefaults::standard().setString(QStringLiteral("token"), QStringLiteral("fresh"));
        m_portal->reply(kCoupons, coupons({2}));
        pull();
        const FakePortal::Recorded sent = m_portal->last(kCoupons);
        QCOMPARE(sent.path, kCoupons);
        // These three keys alone: the pull leaves out coupontype and the client fields that the
        // first load sends.
        QCOMPARE(sent.formMap.keys(), (QStringList{"mtoken", "muid", "musername"}));
        QCOMPARE(sent.formMap.value(QStringLiteral("mtoken")), QStringLiteral("fresh"));
        // The reply replaces the list rather than adding to it: only coupon 2 remains, not 1 and
        // 2.
        QCOMPARE(couponIds(m_vc->list()), QStringList{"2"});
    }

    // A user id stored as a number goes out as its text.
    void numberUserIdIsSent() {
        logInTestMember();
        // The id is stored as a qint64 rather than as text; the request still carries "12" and the
        // row shows, so a number id counts as logged in.
        platform::UserDefaults::standard().setObject(QStringLiteral("userid"), QVariant(qint64(12)));
        m_portal->reply(kCoupons, coupons({1}));
        open();
        QCOMPARE(m_portal->last(kCoupons).formMap.value(QStringLiteral("muid")), QStringLiteral("12"));
        QCOMPARE(shown(), 1);
    }

    // ---- the login it needs

    void loggedOutIsAskedToLogIn_data() {
        // Every user id value that must count as logged out: absent, empty, "0", negative, not
        // numeric, and the number 0.
        QTest::addColumn<QVariant>("uid");
        QTest::newRow("no user id") << QVariant();
        QTest::newRow("empty") << QVariant(QStringLiteral(""));
        QTest::newRow("zero") << QVariant(QStringLiteral("0"));
        QTest::newRow("negative") << QVariant(QStringLiteral("-3"));
        QTest::newRow("not a number") << QVariant(QStringLiteral("abc"));
        QTest::newRow("number zero") << QVariant(qint64(0));
    }

    void loggedOutIsAskedToLogIn() {
        QFETCH(QVariant, uid);
        // Logs in fully first, so only the user id differs from a working login.
        logInTestMember();
        if (uid.isValid())
            platform::UserDefaults::standard().setObject(QStringLiteral("userid"), uid);
        else
            platform::UserDefaults::standard().removeObject(QStringLiteral("userid"));
        // open returns even though no load starts, because the alert replaces the request.
        open();
        QVERIFY(uitest::currentAlert());
        QCOMPARE(uitest::currentAlert()->title(), QString());
        QCOMPARE(uitest::currentAlert()->message(), QStringLiteral("请登录后操作"));
        QCOMPARE(uitest::currentAlert()->buttonTitles(), QStringList{QStringLiteral("确定")});
        // No HUD: the refusal happens before any loading indicator appears.
        QVERIFY(!ProgressHud::isShown());
        // settle lets pending work run, so a request sent late would still show in the count
        // below.
        QVERIFY(settle());
        QCOMPARE(m_portal->count(kCoupons), 0);
        QCOMPARE(shown(), 0);
    }

    // A member who logged out and pulls: the coupons shown go, the alert asks for a login, nothing is sent
    // and the pull comes to rest.
    void pullAfterLogoutEmptiesTheList() {
        logInTestMember();
        m_portal->reply(kCoupons, coupons({1, 2}));
        open();
        QCOMPARE(shown(), 2);
        // clear removes the whole stored login, not only the id.
        platform::UserDefaults::standard().clear();
        pull();
        QVERIFY(uitest::currentAlert());
        QCOMPARE(uitest::currentAlert()->message(), QStringLiteral("请登录后操作"));
        QCOMPARE(shown(), 0);
        QVERIFY(m_vc->list().isEmpty());
        // QTRY because the control may need more event-loop turns to return to rest after the
        // alert.
        QTRY_COMPARE(m_vc->refreshControl()->state(), PullToRefresh::State::Normal);
        QVERIFY(settle());
        // Still one request, the first load's: the pull sent nothing.
        QCOMPARE(m_portal->count(kCoupons), 1);
    }

    // When the login ends the coupons shown go at once, and a reply still on its way for the member who
    // left brings none back.
    void loginEndEmptiesTheList_data() {
        QTest::addColumn<bool>("expired");
        QTest::newRow("logout") << false;
        QTest::newRow("expired login") << true;
    }

    void loginEndEmptiesTheList() {
        QFETCH(bool, expired);
        logInTestMember();
        m_portal->reply(kCoupons, coupons({1, 2}));
        open();
        QCOMPARE(shown(), 2);
        // One lambda so the same kind of login end is applied twice, once to a shown list and once
        // to a load in flight.
        const auto endLogin = [expired] {
            if (expired)
                Session::shared().loginEnded();
            else
                Session::shared().logout();
        };
        endLogin();
        // Checked without waiting: the list is empty as soon as the ending call returns.
        QCOMPARE(shown(), 0);
        QVERIFY(m_vc->list().isEmpty());

        logInTestMember();
        // held() keeps the reply at the portal until it is released, so the login can end while
        // the request is still open.
        m_portal->reply(kCoupons, coupons({1, 2, 3}).held());
        m_vc->refreshControl()->beginRefreshing();
        // Waits until the request is actually held, so the ending below happens after it was sent.
        QTRY_COMPARE(m_portal->heldCount(kCoupons), 1);
        endLogin();
        // Delivers the reply meant for the member who has now left; the checks below show it
        // brings no rows.
        QVERIFY(m_portal->release(kCoupons));
        QVERIFY(settle());
        QCOMPARE(shown(), 0);
        QVERIFY(m_vc->list().isEmpty());
    }

    // ---- replies

    // Each shape of reply: the rows it gives, and the HUD's error text for a refusal or a failure.
    void replyShapes_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("error");
        // Serializes a body compactly, so rows can mix built objects with raw bytes such as
        // "[1,2]".
        const auto compact = [](const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); };
        QTest::newRow("two coupons") << compact(QJsonObject{{"error", "0"}, {"data", QJsonArray{coupon(1), coupon(2)}}})
                                     << 200 << QStringList{"1", "2"} << QString();
        // An error given as the number 0 counts as success, just as the string "0" does.
        QTest::newRow("error the number 0") << compact(QJsonObject{{"error", 0}, {"data", QJsonArray{coupon(3)}}})
                                            << 200 << QStringList{"3"} << QString();
        QTest::newRow("empty list") << compact(QJsonObject{{"error", "0"}, {"data", QJsonArray{}}}) << 200
                                    << QStringList() << QString();
        // A data object instead of an array gives no rows but no error either.
        QTest::newRow("data an object") << compact(QJsonObject{{"error", "0"}, {"data", QJsonObject{{"id", "4"}}}})
                                        << 200 << QStringList() << QString();
        // Non-object elements are skipped one by one; only coupon 5 survives.
        QTest::newRow("elements not objects")
            << compact(QJsonObject{{"error", "0"}, {"data", QJsonArray{7, "x", QJsonValue(), coupon(5)}}}) << 200
            << QStringList{"5"} << QString();
        QTest::newRow("refused with a message")
            << compact(QJsonObject{{"error", "1"}, {"data", QJsonObject{{"msg", "请先登录"}}}}) << 200 << QStringList()
            << QStringLiteral("请先登录");
        // A number message is shown as its decimal text, so 404 becomes "404".
        QTest::newRow("refused, message a number")
            << compact(QJsonObject{{"error", 2}, {"data", QJsonObject{{"msg", 404}}}}) << 200 << QStringList()
            << QStringLiteral("404");
        // A refusal without msg gets the generic text, and the coupon in its data is not shown.
        QTest::newRow("refused without a message")
            << compact(QJsonObject{{"error", "1"}, {"data", QJsonArray{coupon(6)}}}) << 200 << QStringList() << kNoData;
        // Without an error key the reply is not a success, even with a valid coupon list.
        QTest::newRow("no error key") << compact(QJsonObject{{"data", QJsonArray{coupon(7)}}}) << 200 << QStringList()
                                      << kNoData;
        QTest::newRow("a JSON list") << QByteArray("[1,2]") << 200 << QStringList() << kNoData;
        QTest::newRow("not JSON") << QByteArray("<html>") << 200 << QStringList() << kNoData;
        // A 500 status fails with the generic text whatever the body holds.
        QTest::newRow("server error") << QByteArray("{}") << 500 << QStringList() << kNoData;
    }

    void replyShapes() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QStringList, ids);
        QFETCH(QString, error);
        logInTestMember();
        m_portal->reply(kCoupons, Reply::json(body, status));
        const uitest::HudTextLog hud;
        open();
        QCOMPARE(couponIds(m_vc->list()), ids);
        QCOMPARE(shown(), int(ids.size()));
        // An empty expected error marks a success row: no HUD, and the table has a data source
        // even for an empty list.
        if (error.isEmpty()) {
            QVERIFY(!ProgressHud::isShown());
            QVERIFY(m_vc->msgtable()->dataSource());
        } else {
            QCOMPARE(hud.last(), error);
            QCOMPARE(hud.lastLook(), ProgressHud::Look::Error);
        }
        // No alert and no banner for any shape: failures surface only through the HUD.
        QVERIFY(!uitest::currentAlert());
        QVERIFY(bannerTitles().isEmpty());
    }

    // A refusal on a pull: the coupons shown before go, its text shows, and the control comes to rest.
    void refusedPullEmptiesTheListAndEndsTheControl() {
        logInTestMember();
        m_portal->reply(kCoupons, coupons({1, 2}));
        open();
        m_portal->reply(kCoupons, refusal(QStringLiteral("登录已过期,请重新登录")));
        const uitest::HudTextLog hud;
        pull();
        QCOMPARE(hud.last(), QStringLiteral("登录已过期,请重新登录"));
        QCOMPARE(hud.lastLook(), ProgressHud::Look::Error);
        // The refusal clears the coupons shown before it, not only the HUD.
        QCOMPARE(shown(), 0);
        // QTRY because the control may come to rest a turn after the HUD appears.
        QTRY_COMPARE(m_vc->refreshControl()->state(), PullToRefresh::State::Normal);
        // A later pull that is answered shows the coupons again.
        m_portal->reply(kCoupons, coupons({3}));
        pull();
        QCOMPARE(couponIds(m_vc->list()), QStringList{"3"});
        QCOMPARE(shown(), 1);
    }

    // ---- rows

    void rowTexts_data() {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("all fields") << QJsonObject{{"cptitle", "本城影城2D电影票一张"},
                                                   {"id", "2941701"},
                                                   {"secret", "K7Q2M9TX"},
                                                   {"cpendymd", "2013-09-30"},
                                                   {"team_price", "25.50"}}
                                    << QStringList{"本城影城2D电影票一张", "编号:2941701", "密码:K7Q2M9TX",
                                                   "到期:2013-09-30", "价格:25.50"};
        // Number fields are turned into text: 2941702 shows as written and 19.9 as "19.9".
        QTest::newRow("numbers") << QJsonObject{{"cptitle", "蛋糕"},
                                                {"id", 2941702},
                                                {"secret", 20130930},
                                                {"cpendymd", "2013-08-15"},
                                                {"team_price", 19.9}}
                                 << QStringList{"蛋糕", "编号:2941702", "密码:20130930", "到期:2013-08-15",
                                                "价格:19.9"};
        QTest::newRow("missing fields") << QJsonObject{{"id", "8"}}
                                        << QStringList{"", "编号:8", "密码:", "到期:", "价格:"};
        // Objects, arrays and null give empty texts, true gives "1", and a string price is kept.
        QTest::newRow("fields of wrong kinds") << QJsonObject{{"cptitle", QJsonObject{{"a", 1}}},
                                                              {"id", QJsonArray{1}},
                                                              {"secret", QJsonValue()},
                                                              {"cpendymd", true},
                                                              {"team_price", "58"}}
                                               << QStringList{"", "编号:", "密码:", "到期:1", "价格:58"};
        // Markup stays literal text; the loop in rowTexts confirms no visible label renders it.
        QTest::newRow("markup stays text")
            << QJsonObject{{"cptitle", "<b>火锅</b>"}, {"id", "1"}, {"secret", "<i>x</i>"}}
            << QStringList{"<b>火锅</b>", "编号:1", "密码:<i>x</i>", "到期:", "价格:"};
    }

    void rowTexts() {
        QFETCH(QJsonObject, record);
        QFETCH(QStringList, texts);
        logInTestMember();
        m_portal->reply(kCoupons, Reply::json(QJsonObject{{"error", "0"}, {"data", QJsonArray{record}}}));
        open();
        QCOMPARE(shown(), 1);
        TgMyCouponCell* cell = cellAt(0);
        QVERIFY(cell);
        QCOMPARE(textsOf(cell), texts);
        for (QLabel* label : cell->findChildren<QLabel*>()) {
            // Only labels visible in the cell are checked, since hidden ones show nothing.
            if (label->isVisibleTo(cell))
                QCOMPARE(label->textFormat(), Qt::PlainText);
        }
    }

    // The code is what the shop reads: it shows whole, in smaller type or on two lines when long, and no
    // text of the row is cut or overlaps another.
    void codeShowsWhole_data() {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("cptitle");
        QTest::addColumn<bool>("tooLong"); // too long for one line in the normal type
        QTest::newRow("short") << "K7Q2M9TX"
                               << "本城影城2D电影票一张" << false;
        // A long code with a very long title checks that the title cannot push into or cut the
        // code.
        QTest::newRow("grouped") << "BCZX-7Q4M-9TKW-2P8R-5H3N"
                                 << "仅售168元！价值398元的本城滨江大酒店自助晚餐双人券，含海鲜、烤肉、甜品和酒水"
                                 << false;
        // Forty digits cannot fit on one line in the row's normal type, so this row expects
        // smaller type or wrapping.
        QTest::newRow("forty digits") << "8305271944661093830527194466109383052719"
                                      << "蛋糕" << true;
    }

    void codeShowsWhole() {
        QFETCH(QString, secret);
        QFETCH(QString, cptitle);
        logInTestMember();
        m_portal->reply(kCoupons,
                        Reply::json(QJsonObject{{"error", "0"},
                                                {"data", QJsonArray{QJsonObject{{"cptitle", cptitle},
                                                                                {"id", "2990188"},
                                                                                {"secret", secret},
                                                                                {"cpendymd", "2014-06-30"},
                                                                                {"team_price", "168.00"}}}}}));
        open();
        TgMyCouponCell* cell = cellAt(0);
        QVERIFY(cell);
        // findings lists layout faults such as cut or overlapping text, and report formats them
        // for the failure message.
        const QStringList faults = layoutcheck::findings(cell);
        QVERIFY2(faults.isEmpty(), qPrintable(layoutcheck::report(QStringLiteral("coupon row"), faults)));
        auto* code = qobject_cast<platform::ElidedLabel*>(cell->cpcode());
        QVERIFY(code);
        QCOMPARE(code->text(), QStringLiteral("密码:") + secret);
        // On failure the message prints the text actually shown.
        QVERIFY2(code->showsWholeText(), qPrintable(code->shownText()));
        // A long code takes smaller type or a second line; a short one keeps the row's type on one line.
        const bool smaller = code->shownFont().pixelSize() < code->font().pixelSize();
        const bool wrapped = code->shownLines().size() > 1;
        QFETCH(bool, tooLong);
        // Smaller or wrapped exactly when the code is too long: a short code that shrinks fails as
        // surely as a long one that is cut.
        QVERIFY2((smaller || wrapped) == tooLong, qPrintable(code->shownLines().join(QLatin1Char('|'))));
    }

    // Rows 130 points high on the white card, with no selection look; a tap opens nothing.
    void rowsAndTaps() {
        logInTestMember();
        m_portal->reply(kCoupons, coupons({1, 2, 3}));
        open();
        QCOMPARE(shown(), 3);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(m_vc->msgtable()->rectForRow({0, row}).height(), qreal(130));
        TgMyCouponCell* cell = cellAt(1);
        QVERIFY(cell);
        QCOMPARE(cell->reuseIdentifier(), QStringLiteral("MyCouponCell"));
        QCOMPARE(cell->selectionStyle(), platform::TableViewCell::SelectionStyle::None);
        auto* card = qobject_cast<platform::StretchedImageView*>(cell->backgroundView());
        QVERIFY(card);
        QCOMPARE(card->imageName(), QStringLiteral("table_bg_w.png"));
        QCOMPARE(card->capInsets(), (platform::EdgeInsets{10, 0, 3, 0}));
        // Row 1 holds coupon 2, so cells follow the list order.
        QCOMPARE(textsOf(cell).at(1), QStringLiteral("编号:2"));

        // Selecting a row keeps the list on top, shows no alert and sends no request; settle lets
        // any late push or request happen before the checks.
        m_vc->msgtable()->selectRow({0, 1});
        QCOMPARE(m_stack->topViewController(), m_vc.data());
        QVERIFY(!uitest::currentAlert());
        QVERIFY(settle());
        QCOMPARE(m_portal->count(kCoupons), 1);
    }

    // ---- against the sample portal

    void sampleCoupons() {
        SamplePortal sample(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        QVERIFY(sample.start(0));
        // Points group-buy requests at the sample portal instead of the fake one.
        Config::instance().groupBuyBaseUrl = sample.baseUrl();
        auto& store = platform::UserDefaults::standard();
        // The login is stored field by field, with the values the sample data accepts, instead of
        // the test member's.
        store.setString(QStringLiteral("userid"), QStringLiteral("10086"));
        store.setString(QStringLiteral("username"), QStringLiteral("欧阳小明"));
        store.setString(QStringLiteral("token"), QStringLiteral("5f2b8c1e9a7d4e3b8c6a1f0e2d4b6a8c"));
        open();
        // The sample data holds four coupons, and the first row's texts come from its first
        // record.
        QCOMPARE(shown(), 4);
        QCOMPARE(textsOf(cellAt(0)), (QStringList{"本城影城2D电影票一张，全天通用", "编号:2941701", "密码:K7Q2M9TX",
                                                  "到期:2013-09-30", "价格:25.50"}));

        // A stale token is refused with the server's text.
        store.setString(QStringLiteral("token"), QStringLiteral("stale"));
        const uitest::HudTextLog hud;
        pull();
        // The sample server's own refusal text reaches the HUD unchanged.
        QCOMPARE(hud.last(), QStringLiteral("请先登录"));
        // As in refusedPullEmptiesTheListAndEndsTheControl, the refusal clears the rows that were
        // shown.
        QCOMPARE(shown(), 0);
    }

    // ---- what every list shares, over the coupon list

    void sharedCases_data() { pagedlistcases::addRows(CouponListProbe()); }
    // Runs the shared list cases with this fixture's portal and stack.
    void sharedCases() { pagedlistcases::run(CouponListProbe(), *this); }
};

QTEST_MAIN(TestCoupons)
#include "tst_coupons.moc"
