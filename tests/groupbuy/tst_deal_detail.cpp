/*
 * Tests the group-buy deal detail screen, which is pushed with a deal id and loads the deal from
 * team.php. An id that is missing, empty, not a number or not above zero brings an alert and sends
 * nothing. A usable id is sent percent-escaped in the query, and the form carries only the client
 * fields. A loaded deal shows a header with its title and picture, a price section with a buy
 * button, and three rows. Refused, malformed or failed replies show an error HUD and leave nothing
 * to buy. The tests also cover the buy button and row taps, the description page's HTML, and a run
 * against the sample portal.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

#include "FakePortal.h"
#include "Replies.h"
#include "SamplePortal.h"
#include "ScreenFixture.h"
#include "UiHelpers.h"
#include "app/groupbuy/TgBuyVC.h"
#include "app/groupbuy/TgDetailCell.h"
#include "app/groupbuy/TgDetailVC.h"
#include "app/groupbuy/TgInfoVC.h"
#include "common/FailureDisplay.h"
#include "core/Config.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/WebView.h"
#include "platform/screens/Window.h"
#include "platform/services/Device.h"
#include "platform/services/TextMeasurer.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/ImageView.h"
#include "platform/views/Labels.h"

using platform::ProgressHud;
using Reply = FakePortal::Reply;

namespace {

const QString kTeam = QStringLiteral("/api/team.php");

// Returns a marker naming the label when the root is null or the label is missing, so a failed
// QCOMPARE shows which one instead of crashing.
QString labelText(QWidget* root, const QString& name) {
    auto* label = root ? root->findChild<QLabel*>(name) : nullptr;
    return label ? label->text() : QStringLiteral("<no label %1>").arg(name);
}

} // namespace

class TestDealDetail : public QObject, public ScreenFixture {
    Q_OBJECT

private:
    // QPointer turns null if the detail is deleted after a pop or at teardown.
    QPointer<TgDetailVC> m_vc;

    // The deal list pushes the detail with the deal id and its title.
    TgDetailVC* open(const QString& tid) {
        m_vc = new TgDetailVC;
        m_vc->setTid(tid);
        m_vc->setTitle(QStringLiteral("团购详情"));
        m_vc->setHidesBottomBarWhenPushed(true);
        m_stack->push(m_vc, false);
        return m_vc;
    }

    // Opens a deal whose reply has arrived and is shown; null when it did not come.
    TgDetailVC* openLoaded(const QJsonObject& data = replies::dealDetail()) {
        // The default deal data is wrapped in the success envelope by groupBuy.
        m_portal->reply(kTeam, Reply::json(replies::groupBuy(data)));
        open(QStringLiteral("7"));
        if (!testwait::until([&] { return m_vc && m_vc->table()->numberOfRows(0) == 3; }))
            return nullptr;
        return m_vc;
    }

    platform::TableViewCell* cellAt(int row) { return m_vc->table()->cellForRow({0, row}); }

private Q_SLOTS:
    void init() {
        setUp(titledScreen(QStringLiteral("本城团购")));
        // A known appkey so requestCarriesTheEscapedId can check the value the form sends.
        Config::instance().appKey = QStringLiteral("testappkey");
    }

    void cleanup() { tearDown(); }

    // A deal id that is missing, not a number or not above 0 is refused before any request.
    void unusableIdSendsNothing_data() {
        QTest::addColumn<QString>("tid");
        QTest::newRow("zero") << QStringLiteral("0");
        QTest::newRow("not a number") << QStringLiteral("abc");
        QTest::newRow("missing") << QString();
        QTest::newRow("empty") << QStringLiteral("");
        QTest::newRow("negative") << QStringLiteral("-5");
    }

    void unusableIdSendsNothing() {
        QFETCH(QString, tid);
        // A reply is registered anyway, so any request would be answered and counted.
        m_portal->reply(kTeam, Reply::json(replies::groupBuy(replies::dealDetail())));
        open(tid);

        platform::AlertView* alert = uitest::currentAlert();
        QVERIFY(alert);
        QVERIFY(alert->title().isEmpty());
        QCOMPARE(alert->message(), QStringLiteral("参数错误"));
        QCOMPARE(alert->buttonTitles(), QStringList{QStringLiteral("确定")});
        QVERIFY(!ProgressHud::isShown());
        QVERIFY(uitest::tapAlertButton(QStringLiteral("确定")));

        // A usable deal opened afterwards is the only request the server ever sees.
        m_stack->pop(false);
        open(QStringLiteral("8"));
        // One request in total, with id 8, proves the unusable id sent nothing.
        QTRY_COMPARE(m_portal->count(kTeam), 1);
        QCOMPARE(m_portal->last(kTeam).query.queryItemValue(QStringLiteral("id")), QStringLiteral("8"));
    }

    // The id reaches the query escaped; the form holds the client parameters only.
    void requestCarriesTheEscapedId_data() {
        QTest::addColumn<QString>("tid");
        QTest::addColumn<QString>("encodedQuery");
        QTest::newRow("plain") << QStringLiteral("12") << QStringLiteral("id=12");
        // Space, ampersand, equals and slash are all percent-encoded, so the id cannot split into
        // further query items.
        QTest::newRow("to escape") << QStringLiteral("12 &x=1/2") << QStringLiteral("id=12%20%26x%3D1%2F2");
        // Leading zeros go out as given, not rewritten as the number 7.
        QTest::newRow("leading zeros") << QStringLiteral("007") << QStringLiteral("id=007");
    }

    void requestCarriesTheEscapedId() {
        QFETCH(QString, tid);
        QFETCH(QString, encodedQuery);
        m_portal->reply(kTeam, Reply::json(replies::groupBuy(replies::dealDetail())));
        open(tid);
        // The HUD shows at once after the push, before the reply.
        QVERIFY(ProgressHud::isShown());
        QTRY_COMPARE(m_portal->count(kTeam), 1);

        const FakePortal::Recorded sent = m_portal->last(kTeam);
        QCOMPARE(sent.method, QStringLiteral("POST"));
        QCOMPARE(sent.query.query(QUrl::FullyEncoded), encodedQuery);
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded), tid);
        // Sorted, so the check does not depend on the order in which the form keeps its keys.
        QStringList names = sent.formMap.keys();
        names.sort();
        QCOMPARE(names, (QStringList{"appkey", "nowos", "nowversion"}));
        QCOMPARE(sent.formMap.value("appkey"), QStringLiteral("testappkey"));
        QTRY_VERIFY(!ProgressHud::isShown());
    }

    void dealIsShown() {
        QVERIFY(openLoaded());
        QVERIFY(!ProgressHud::isShown());
        QCOMPARE(m_vc->table()->numberOfSections(), 1);

        // Header: the title wrapped at 280 in the 18-point font, the picture under /static/ below it.
        QWidget* header = m_vc->table()->tableHeaderView();
        QVERIFY(header);
        const QString title = QStringLiteral("仅售58元！本城老街火锅双人套餐");
        auto* titleLabel = header->findChild<QLabel*>(QStringLiteral("dealTitle"));
        QCOMPARE(titleLabel->text(), title);
        QCOMPARE(titleLabel->textFormat(), Qt::PlainText);
        // Measured with the label's own font at width 280, the same way the screen sizes it.
        const int h = platform::TextMeasurer::heightForText(title, titleLabel->font(), 280);
        QVERIFY(h > 0);
        QCOMPARE(titleLabel->geometry(), QRect(20, 20, 280, h));
        // Header height h + 206: the title from 20 to 20+h, a gap of 10, the picture from 30+h to
        // 190+h, and 16 below it.
        QCOMPARE(header->height(), h + 206);
        auto* picture = header->findChild<platform::ImageView*>(QStringLiteral("dealPicture"));
        QCOMPARE(picture->geometry(), QRect(20, 30 + h, 280, 160));
        // The picture URL is the portal base plus /static/ plus the path taken from the reply.
        QCOMPARE(picture->imageUrl(), QUrl(m_portal->baseUrl().toString() + "/static/team/2013/hotpot.jpg"));
        QCOMPARE(m_vc->table()->tableFooterView()->height(), 20);

        // Section header: a number price keeps its digits; the buy button is offered.
        QWidget* prices = m_vc->table()->headerViewForSection(0);
        QVERIFY(prices);
        // The price arrives as a number and keeps its digits, giving ¥12345.67.
        QCOMPARE(labelText(prices, "team_price"), QStringLiteral("¥12345.67"));
        QCOMPARE(labelText(prices, "market_price"), QStringLiteral("价值 ¥20"));
        auto* buy = prices->findChild<tg::ImageButton*>(QStringLiteral("buyButton"));
        QVERIFY(buy);
        QCOMPARE(buy->text(), QStringLiteral("购买"));
        QCOMPARE(buy->tag(), 89);
        QCOMPARE(m_vc->table()->rectForHeader(0).height(), 60.0);

        // The three rows.
        QCOMPARE(m_vc->table()->numberOfRows(0), 3);
        QCOMPARE(labelText(cellAt(0), "end_date"), QStringLiteral("2013-07-31 23:59"));
        QCOMPARE(labelText(cellAt(0), "now_number"), QStringLiteral("326人购买"));
        QCOMPARE(labelText(cellAt(0), "notice"), QStringLiteral("请提前一天预约"));
        QCOMPARE(labelText(cellAt(1), "descriptionLinkLabel"), QStringLiteral("查看商品详细介绍 > "));
        QCOMPARE(labelText(cellAt(2), "paymentHintLabel"),
                 QStringLiteral("提示：团购使用支付宝网上付款。没有支付宝的用户，可到本城在线办公室线下支付。"));
        QCOMPARE(m_vc->table()->rectForRow({0, 1}).height(), 60.0);
        QCOMPARE(m_vc->table()->rectForRow({0, 2}).height(), 60.0);
    }

    // A notice of five lines makes the first row four lines taller; the other rows keep 60.
    void noticeSetsTheFirstRowHeight() {
        QJsonObject data = replies::dealDetail();
        data["notice"] = "一行";
        QVERIFY(openLoaded(data));
        // The one-line notice is the baseline that the five-line case is measured against.
        const qreal oneLine = m_vc->table()->rectForRow({0, 0}).height();
        m_stack->pop(false);

        data["notice"] = "第一行\n第二行\n第三行\n第四行\n第五行";
        QVERIFY(openLoaded(data));
        const qreal fiveLines = m_vc->table()->rectForRow({0, 0}).height();
        const int lineHeight = QFontMetrics(platform::systemFont(15)).lineSpacing();
        // Four extra lines, each one line spacing of the 15-point system font.
        QCOMPARE(fiveLines - oneLine, 4.0 * lineHeight);
        QCOMPARE(m_vc->table()->rectForRow({0, 1}).height(), 60.0);
        QCOMPARE(m_vc->table()->rectForRow({0, 2}).height(), 60.0);
        auto* notice = cellAt(0)->findChild<QLabel*>(QStringLiteral("notice"));
        // The first row's height is the notice label's height plus 70.
        QCOMPARE(notice->geometry().height() + 70, int(fiveLines));
    }

    // A refusal, a reply without a deal object or a failed request shows a text and offers nothing to buy.
    void refusalOffersNoBuyButton_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        // Generic text for replies that cannot be read as a deal.
        const QString network = failures::kNoData;
        QTest::newRow("error 1 with a message") << QByteArray(R"({"error":"1","data":{"msg":"该团购不存在或已结束"}})")
                                                << 200 << QStringLiteral("该团购不存在或已结束");
        QTest::newRow("error as number 1") << QByteArray(R"({"error":1,"data":{"msg":"团购已结束","title":"x"}})")
                                           << 200 << QStringLiteral("团购已结束");
        QTest::newRow("error 1 without a message")
            << QByteArray(R"({"error":"1","data":{"title":"x"}})") << 200 << network;
        QTest::newRow("data is a list") << QByteArray(R"({"error":"0","data":[]})") << 200 << network;
        QTest::newRow("data is a text") << QByteArray(R"({"error":"0","data":"none"})") << 200 << network;
        QTest::newRow("data missing") << QByteArray(R"({"error":"0"})") << 200 << network;
        QTest::newRow("JSON null") << QByteArray("null") << 200 << network;
        QTest::newRow("not JSON") << QByteArray("<html>oops</html>") << 200 << network;
        // A 500 status with a refusal message still shows that message.
        QTest::newRow("server error with a message")
            << QByteArray(R"({"error":"1","data":{"msg":"服务器忙"}})") << 500 << QStringLiteral("服务器忙");
        QTest::newRow("server error") << QByteArray("{}") << 503 << network;
        QTest::newRow("empty body") << QByteArray() << 200 << network;
        // Whitespace alone does not parse, so it fails like an empty body.
        QTest::newRow("one space") << QByteArray(" ") << 200 << network;
        QTest::newRow("a bare text") << QByteArray("\"团购\"") << 200 << network;
        // A top-level list is rejected even though its element looks like a valid reply.
        QTest::newRow("a list") << QByteArray(R"([{"error":"0","data":{"title":"x"}}])") << 200 << network;
    }

    void refusalOffersNoBuyButton() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, shown);
        m_portal->reply(kTeam, Reply::json(body, status));
        const uitest::HudTextLog hud;
        open(QStringLiteral("7"));

        QTRY_COMPARE(hud.lastLook(), ProgressHud::Look::Error);
        QCOMPARE(hud.last(), shown);
        // info() stays equal to a default-constructed deal after a failure.
        QVERIFY(m_vc->info() == TgDealDetail());
        QCOMPARE(m_vc->table()->numberOfRows(0), 0);
        QVERIFY(!uitest::findByName(m_vc, QStringLiteral("buyButton")));
        QVERIFY(!m_vc->table()->headerViewForSection(0));
        // Calling the buy handler directly without a deal pushes nothing.
        m_vc->clickBuyBtn();
        QCOMPARE(m_stack->topViewController(), m_vc.data());
    }

    // The buy button opens the order form with the deal's price in cents, its limits and its title.
    void buyButtonOpensTheOrderForm() {
        QVERIFY(openLoaded());
        auto* buy = m_vc->table()->headerViewForSection(0)->findChild<QPushButton*>(QStringLiteral("buyButton"));
        QVERIFY(buy);
        uitest::tap(buy);

        auto* form = qobject_cast<TgBuyVC*>(m_stack->topViewController());
        QVERIFY(form);
        QCOMPARE(form->title(), QStringLiteral("提交订单"));
        QCOMPARE(form->tid(), QStringLiteral("7"));
        // 12345.67 yuan becomes 1234567 cents.
        QCOMPARE(form->priceCents(), 1234567);
        QCOMPARE(form->max_number(), 10);
        QCOMPARE(form->min_number(), 1);
        QCOMPARE(form->protitle(), QStringLiteral("仅售58元！本城老街火锅双人套餐"));
        QVERIFY(form->hidesBottomBarWhenPushed());
        QCOMPARE(labelText(form, "unitprice"), QStringLiteral("单价:12345.67"));

        // The back item is set on the detail's navigation item, so the order form's back button
        // shows the detail's title.
        platform::BarButtonItem* back = m_vc->navigationItem().backItem();
        QVERIFY(back);
        QCOMPARE(back->title(), QStringLiteral("团购详情"));
        QCOMPARE(back->backgroundImageName(), QStringLiteral("btn_navleft.png"));
        QCOMPARE(back->backgroundCapInsets(), (platform::EdgeInsets{0, 18, 0, 8}));
    }

    // Every row sets the back item; only the link row opens the description page.
    void rowTaps_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("opensPage");
        QTest::newRow("time and sales") << 0 << false;
        QTest::newRow("description link") << 1 << true;
        QTest::newRow("payment hint") << 2 << false;
    }

    void rowTaps() {
        QFETCH(int, row);
        QFETCH(bool, opensPage);
        QVERIFY(openLoaded());
        // No back item exists before a row is tapped.
        QVERIFY(!m_vc->navigationItem().backItem());
        m_vc->table()->selectRow({0, row});

        QVERIFY(m_vc->navigationItem().backItem());
        QCOMPARE(m_vc->navigationItem().backItem()->title(), QStringLiteral("团购详情"));
        auto* page = qobject_cast<TgInfoVC*>(m_stack->topViewController());
        QCOMPARE(page != nullptr, opensPage);
        if (!opensPage) {
            QCOMPARE(m_stack->topViewController(), m_vc.data());
            return;
        }
        QCOMPARE(page->title(), QStringLiteral("团购详细介绍"));
        QCOMPARE(page->info(), QStringLiteral("<p>锅底<b>鸳鸯</b></p>"));
        QVERIFY(page->hidesBottomBarWhenPushed());
    }

    // Going back to the detail shows the same deal without asking again.
    void backFromTheOrderFormDoesNotReload() {
        QVERIFY(openLoaded());
        m_vc->clickBuyBtn();
        QVERIFY(qobject_cast<TgBuyVC*>(m_stack->topViewController()));
        m_stack->pop(false);
        QCOMPARE(m_stack->topViewController(), m_vc.data());
        QCOMPARE(m_vc->table()->numberOfRows(0), 3);
        // Still one request: coming back reuses the deal already loaded.
        QCOMPARE(m_portal->count(kTeam), 1);
    }

    // The description page wraps the text in the fixed style block and resolves nothing against local files.
    void descriptionPage_data() {
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("body");
        QTest::newRow("description") << QStringLiteral("<p>锅底<b>鸳鸯</b></p>")
                                     << QStringLiteral("<p>锅底<b>鸳鸯</b></p>");
        // An empty and a missing description both show the placeholder text.
        QTest::newRow("empty") << QStringLiteral("") << QStringLiteral("暂无介绍内容");
        QTest::newRow("missing") << QString() << QStringLiteral("暂无介绍内容");
    }

    void descriptionPage() {
        QFETCH(QString, info);
        QFETCH(QString, body);
        auto* page = new TgInfoVC;
        page->setInfo(info);
        page->setTitle(QStringLiteral("团购详细介绍"));
        m_stack->push(page, false);

        // The HUD shows while the page loads and is gone once it has finished.
        QVERIFY(ProgressHud::isShown());
        const QString expected =
            QStringLiteral("<html><body><style type=\"text/css\">img{width:300px;}body{background-color:#ffffff;"
                           "font-size:22px;font-weight:normal;color:#404040;}</style>") +
            body + QStringLiteral("<br></body></html>");
        QCOMPARE(page->webview()->html(), expected);
        // The page is loaded as HTML with an empty URL, so relative paths are not resolved against
        // local files.
        QVERIFY(page->webview()->url().isEmpty());
        QTRY_VERIFY(!ProgressHud::isShown());
        // The plain text has its tags dropped, so the description reads 锅底鸳鸯 without markup.
        QVERIFY(page->webview()->plainText().contains(
            body == QStringLiteral("暂无介绍内容") ? body : QStringLiteral("锅底鸳鸯")));
    }

    // The sample portal answers a listed deal and refuses an unknown one.
    void samplePortalDeals() {
        SamplePortal portal(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        QVERIFY(portal.start(0));
        Config::instance().groupBuyBaseUrl = portal.baseUrl();

        // Reads the same data file the sample portal serves, so the expected title comes from the
        // data itself.
        QFile file(QDir(QStringLiteral(SAMPLE_PORTAL_DATA_DIR)).filePath(QStringLiteral("groupbuy/team.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject first =
            QJsonDocument::fromJson(file.readAll()).object().value("deals").toObject().value("1").toObject();
        QVERIFY(!first.value("title").toString().isEmpty());

        open(QStringLiteral("1"));
        QTRY_COMPARE(m_vc->table()->numberOfRows(0), 3);
        QCOMPARE(labelText(m_vc->table()->tableHeaderView(), "dealTitle"), first.value("title").toString());

        m_stack->pop(false);
        // An id not listed in the sample data brings its refusal text as an error HUD, with no buy
        // button.
        open(QStringLiteral("99999"));
        QTRY_COMPARE(ProgressHud::text(), QStringLiteral("该团购不存在或已结束"));
        QCOMPARE(ProgressHud::look(), ProgressHud::Look::Error);
        QVERIFY(!uitest::findByName(m_vc, QStringLiteral("buyButton")));
    }
};

QTEST_MAIN(TestDealDetail)
#include "tst_deal_detail.moc"
