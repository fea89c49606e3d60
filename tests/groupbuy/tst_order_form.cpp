/*
 * Drives the group-buy order form, TgBuyVC, through ScreenFixture's window, navigation stack and
 * FakePortal, and checks what the form shows, what it posts to the buy endpoint and which screen
 * each reply leaves on top. Each test pushes a fresh form above a titled detail screen that init
 * sets as root. init also scripts the check endpoint, because a placed order pushes the payment
 * screen and that screen asks for its summary. Tests write the login into UserDefaults and
 * register portal replies before the tap that triggers them, then wait for asynchronous results
 * with the QTRY macros.
 */
#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>

#include "FakePortal.h"
#include "SamplePortal.h"
#include "ScreenFixture.h"
#include "UiHelpers.h"
#include "app/account/BaseAccontContainer.h"
#include "app/groupbuy/MoreBindTgVC.h"
#include "app/groupbuy/TgBuyVC.h"
#include "app/groupbuy/TgDetailCell.h"
#include "app/groupbuy/TgPayVC.h"
#include "common/FailureDisplay.h"
#include "core/Config.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/TextField.h"
#include "platform/screens/Window.h"
#include "platform/services/Device.h"
#include "platform/services/UserDefaults.h"

using platform::ProgressHud;
using Reply = FakePortal::Reply;

namespace {

// Path the form posts orders to; FakePortal keys its scripted replies, request counts and recorded
// requests by this string.
const QString kBuy = QStringLiteral("/api/app_buy.php");
// The exact refusal text that orderReply expects to open the binding screen; the row with
// typographic quotes in place of these ASCII quotes shows that only this exact text counts.
const QString kBinding = QStringLiteral("请在\"更多\"栏目里绑定团购帐号");

// Returns a marker naming the missing label instead of null, so a QCOMPARE against a renamed or
// absent label fails with a readable value rather than crashing.
QString labelText(QWidget* root, const QString& name) {
    auto* label = root ? root->findChild<QLabel*>(name) : nullptr;
    return label ? label->text() : QStringLiteral("<no label %1>").arg(name);
}

// Writes the three UserDefaults keys the form reads when ordering; the default token holds '+' and
// '/', which orderRequest expects back unchanged in the form body.
void logIn(const QString& uid = QStringLiteral("10086"), const QString& token = QStringLiteral("tok+en/1")) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(QStringLiteral("userid"), uid);
    defaults.setString(QStringLiteral("username"), QStringLiteral("本城 小明"));
    defaults.setString(QStringLiteral("token"), token);
}

} // namespace

// Each private slot is one test; QtTest calls init before and cleanup after every slot, and the
// data slots feed one row at a time to the slot of the same name.
class TestOrderForm : public QObject, public ScreenFixture {
    Q_OBJECT

private:
    // A QPointer turns null once the stack deletes the form, so later checks see null instead of a
    // freed widget.
    QPointer<TgBuyVC> m_form;

    // The detail opens the form with a deal's inputs.
    TgBuyVC* open(qint64 priceCents = 1250, const QString& tid = QStringLiteral("7")) {
        // Sets the same inputs the detail screen passes; the price goes in cents, so the default
        // 1250 shows as 12.50 and 1999 as 19.99.
        m_form = new TgBuyVC;
        m_form->setTid(tid);
        m_form->setTitle(QStringLiteral("提交订单"));
        m_form->setPriceCents(priceCents);
        m_form->setMax_number(2);
        m_form->setMin_number(1);
        m_form->setProtitle(QStringLiteral("本城老街火锅双人套餐"));
        m_form->setHidesBottomBarWhenPushed(true);
        m_stack->push(m_form, false);
        return m_form;
    }

    // Children are found by objectName, so these names are what ties the tests to the form's
    // layout; an unknown name gives null.
    platform::TextField* field(const QString& name) { return m_form->findChild<platform::TextField*>(name); }
    QPushButton* button(const QString& name) { return m_form->findChild<QPushButton*>(name); }

    // Taps the named button `times` times; a count of zero taps nothing, which the quantity rows
    // use for no plus or no minus presses.
    void press(const QString& name, int times) {
        for (int i = 0; i < times; ++i)
            uitest::tap(button(name));
    }

private Q_SLOTS:
    // Runs before every test, so each one starts with an empty stack above the detail screen and
    // the same app key.
    void init() {
        setUp(titledScreen(QStringLiteral("团购详情")));
        // orderRequest expects this value back as the "appkey" form field.
        Config::instance().appKey = QStringLiteral("testappkey");
        // The payment screen an order opens asks for its summary.
        m_portal->reply(QStringLiteral("/api/app_check.php"),
                        Reply::json(QJsonObject{{"error", "0"}, {"data", QJsonObject{}}}));
    }

    // Undoes setUp after every test so no window, form or scripted reply leaks into the next one.
    void cleanup() { tearDown(); }

    // With 1999 cents and the starting quantity of 1, unit price, total and amount to pay all read
    // 19.99.
    void formStartsAtOne() {
        open(1999);
        QCOMPARE(m_form->num(), 1);
        QCOMPARE(labelText(m_form, "protitle"), QStringLiteral("本城老街火锅双人套餐"));
        QCOMPARE(labelText(m_form, "unitprice"), QStringLiteral("单价:19.99"));
        QCOMPARE(labelText(m_form, "numtext"), QStringLiteral("1"));
        QCOMPARE(labelText(m_form, "totalprice"), QStringLiteral("总价:19.99元"));
        QCOMPARE(labelText(m_form, "payprice"), QStringLiteral("支付金额:19.99元"));
        // The static_cast assumes both buttons are tg::ImageButton; their tags must equal the
        // form's own constants, which the form can use to tell the two taps apart.
        QCOMPARE(static_cast<tg::ImageButton*>(button("minusButton"))->tag(), TgBuyVC::kMinusTag);
        QCOMPARE(static_cast<tg::ImageButton*>(button("plusButton"))->tag(), TgBuyVC::kPlusTag);
        QCOMPARE(field("phonetext")->placeholderText(), QStringLiteral("请填写手机号码(可为朋友代买)"));
        QCOMPARE(field("buynotice")->placeholderText(), QStringLiteral("订单附言"));
        QCOMPARE(button("orderButton")->text(), QStringLiteral("确认无误,购买"));
    }

    // Totals are exact in cents and shown with two decimals; the quantity never goes below 1 and has no
    // upper limit (the deal's max_number is 2 here).
    void quantityAndMoney_data() {
        // The price here is a double in yuan, passed to setPrice; the expected texts carry exactly
        // two decimals.
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("plus");
        QTest::addColumn<int>("minus");
        QTest::addColumn<int>("num");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("total");
        // Quantity starts at 1, two plus taps make 3, and 12.50 × 3 = 37.50.
        QTest::newRow("12.5 x 3") << 12.5 << 2 << 0 << 3 << "12.50"
                                  << "37.50";
        // 1999 cents × 7 = 13993 cents, shown as 139.93.
        QTest::newRow("19.99 x 7") << 19.99 << 6 << 0 << 7 << "19.99"
                                   << "139.93";
        // A minus tap at quantity 1 leaves it at 1.
        QTest::newRow("minus at 1 stays 1") << 12.5 << 0 << 1 << 1 << "12.50"
                                            << "12.50";
        // Two plus taps reach 3, then five minus taps stop at 1, so the total equals the unit
        // price of 0.10.
        QTest::newRow("down to 1 and no further") << 0.1 << 2 << 5 << 1 << "0.10"
                                                  << "0.10";
        // Twenty-nine plus taps reach 30; 10 cents × 30 = 300 cents, shown as 3.00.
        QTest::newRow("past max_number") << 0.1 << 29 << 0 << 30 << "0.10"
                                         << "3.00";
        // A zero price still lets the quantity rise to 2; both amounts stay 0.00.
        QTest::newRow("free deal") << 0.0 << 1 << 0 << 2 << "0.00"
                                   << "0.00";
    }

    // Builds the form with setPrice alone instead of open(), so the double price is the only input
    // and the rows also cover how it becomes the two-decimal texts.
    void quantityAndMoney() {
        QFETCH(double, price);
        QFETCH(int, plus);
        QFETCH(int, minus);
        QFETCH(int, num);
        QFETCH(QString, unit);
        QFETCH(QString, total);
        m_form = new TgBuyVC;
        m_form->setPrice(price);
        m_stack->push(m_form, false);

        // Plus taps come first, so the "down to 1" row climbs to 3 before the minus taps reach the
        // floor.
        press(QStringLiteral("plusButton"), plus);
        press(QStringLiteral("minusButton"), minus);
        QCOMPARE(m_form->num(), num);
        // The quantity label must agree with num() after every sequence of taps.
        QCOMPARE(labelText(m_form, "numtext"), QString::number(num));
        QCOMPARE(labelText(m_form, "unitprice"), QStringLiteral("单价:") + unit);
        QCOMPARE(labelText(m_form, "totalprice"), QStringLiteral("总价:%1元").arg(total));
        // The amount to pay equals the total in every row.
        QCOMPARE(labelText(m_form, "payprice"), QStringLiteral("支付金额:%1元").arg(total));
    }

    // Checks in order: the mobile number, then the login; neither sends anything.
    void checksBeforeOrdering() {
        // Opens with no mobile entered and no login written in this test.
        open();
        // An empty mobile is the first check: an error HUD and no modal screen, so the login
        // screen is not reached.
        uitest::tap(button("orderButton"));
        QCOMPARE(ProgressHud::look(), ProgressHud::Look::Error);
        QCOMPARE(ProgressHud::text(), QStringLiteral("请填写11位手机号码"));
        QVERIFY(!m_window->topModal());

        // The text "1" gets past the mobile check, so the next tap stops at the login.
        field("phonetext")->setText(QStringLiteral("1"));
        uitest::tap(button("orderButton"));
        QCOMPARE(ProgressHud::text(), QStringLiteral("请登录后购买"));
        // qobject_cast gives null for any other modal, so QVERIFY fails if a different screen was
        // presented.
        auto* login = qobject_cast<BaseAccontContainer*>(m_window->topModal());
        QVERIFY(login);

        // A finished login closes the container and says so; the order waits for the next tap.
        Q_EMIT login->loginSucceeded();
        // Read at once: the text goes by itself after a second, which a slow close could outlast.
        QCOMPARE(ProgressHud::look(), ProgressHud::Look::Success);
        QCOMPARE(ProgressHud::text(), QStringLiteral("登陆成功"));
        // The close is animated, hence QTRY; afterwards the form is again on top and nothing has
        // been ordered.
        QTRY_VERIFY(!m_window->topModal());
        QCOMPARE(m_stack->topViewController(), m_form.data());

        // With a token the next tap orders, and it is the first request the server sees.
        logIn();
        // An error value of "2" is answered by the form without a HUD or a new screen (see
        // orderReply), so this tap ends quietly.
        m_portal->reply(kBuy, Reply::json(QJsonObject{{"error", "2"}}));
        uitest::tap(button("orderButton"));
        QTRY_COMPARE(m_portal->count(kBuy), 1);
        // Exactly one request in total proves that neither failed check nor the login sent
        // anything.
        QCOMPARE(m_portal->requests().size(), 1);
    }

    void cancelledLoginClosesTheContainer() {
        open();
        field("phonetext")->setText(QStringLiteral("13800000000"));
        // An empty token fails the login check even though the mobile is filled in.
        platform::UserDefaults::standard().setString(QStringLiteral("token"), QString());
        // Calls the slot directly; it takes the same path as a tap on the order button.
        m_form->clickBuyBtn();
        auto* login = qobject_cast<BaseAccontContainer*>(m_window->topModal());
        QVERIFY(login);
        Q_EMIT login->closeRequested();
        QTRY_VERIFY(!m_window->topModal());
        // Unlike a finished login, a closed container leaves no HUD behind.
        QVERIFY(!ProgressHud::isShown());
        QCOMPARE(m_portal->requests().size(), 0);
    }

    // What goes on the wire: the escaped id, the form's texts, the quantity shown and the m-login.
    void orderRequest() {
        // The login is written before the form opens; the form reads it when the order button is
        // tapped.
        logIn();
        m_portal->reply(kBuy, Reply::json(QJsonObject{{"error", "2"}}));
        // The tid holds '&' and '=', which must be percent-escaped in the query but sent raw in
        // the form field.
        open(1250, QStringLiteral("7&x=1"));
        // Two plus taps make the quantity 3, which must appear as the "quantity" field.
        press(QStringLiteral("plusButton"), 2);
        field("phonetext")->setText(QStringLiteral("1"));
        // A remark with '&' and spaces checks that the form body encodes its values.
        field("buynotice")->setText(QStringLiteral("不要香菜 & 辣"));
        uitest::tap(button("orderButton"));
        QTRY_COMPARE(m_portal->count(kBuy), 1);

        const FakePortal::Recorded sent = m_portal->last(kBuy);
        QCOMPARE(sent.method, QStringLiteral("POST"));
        // The query carries only the escaped id; everything else goes in the POST body.
        QCOMPARE(sent.query.query(QUrl::FullyEncoded), QStringLiteral("id=7%26x%3D1"));
        QStringList names = sent.formMap.keys();
        names.sort();
        // The exact set of ten keys, sorted; nowos and nowversion must be present, but their
        // values are not checked here.
        QCOMPARE(names, (QStringList{"appkey", "id", "mobile", "mtoken", "muid", "musername", "nowos", "nowversion",
                                     "quantity", "remark"}));
        QCOMPARE(sent.formMap.value("id"), QStringLiteral("7&x=1"));
        QCOMPARE(sent.formMap.value("mobile"), QStringLiteral("1"));
        QCOMPARE(sent.formMap.value("remark"), QStringLiteral("不要香菜 & 辣"));
        QCOMPARE(sent.formMap.value("quantity"), QStringLiteral("3"));
        QCOMPARE(sent.formMap.value("muid"), QStringLiteral("10086"));
        QCOMPARE(sent.formMap.value("musername"), QStringLiteral("本城 小明"));
        QCOMPARE(sent.formMap.value("mtoken"), QStringLiteral("tok+en/1"));
        QCOMPARE(sent.formMap.value("appkey"), QStringLiteral("testappkey"));
    }

    // What each order reply opens.
    void orderReply_data() {
        // body is the raw reply and status its HTTP code; checkId is compared only when TgPayVC
        // ends up on top.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("opens"); // class of the screen on top afterwards
        QTest::addColumn<QString>("hud");   // error text, or empty for none
        QTest::addColumn<QString>("checkId");
        // Built from kBinding as compact JSON, so the msg is byte for byte the text the form
        // compares against.
        const QByteArray binding = QJsonDocument(QJsonObject{{"error", "1"}, {"data", QJsonObject{{"msg", kBinding}}}})
                                       .toJson(QJsonDocument::Compact);
        // The binding text pushes MoreBindTgVC and shows its own error HUD asking to bind, not the
        // server's msg.
        QTest::newRow("binding message") << binding << 200 << "MoreBindTgVC" << QStringLiteral("请绑定团购帐号后购买")
                                         << QString();
        // The same words with typographic quotes do not match, so they are shown as an ordinary
        // refusal and the form stays.
        QTest::newRow("binding message, other quotes")
            << QByteArray(R"({"error":"1","data":{"msg":"请在“更多”栏目里绑定团购帐号"}})") << 200 << "TgBuyVC"
            << QStringLiteral("请在“更多”栏目里绑定团购帐号") << QString();
        QTest::newRow("other refusal") << QByteArray(R"({"error":"1","data":{"msg":"库存不足"}})") << 200 << "TgBuyVC"
                                       << QStringLiteral("库存不足") << QString();
        // error may arrive as a JSON number as well as a string; both mean refusal.
        QTest::newRow("refusal as number 1") << QByteArray(R"({"error":1,"data":{"msg":"库存不足"}})") << 200
                                             << "TgBuyVC" << QStringLiteral("库存不足") << QString();
        QTest::newRow("placed, text 0") << QByteArray(R"({"error":"0","data":{"order_id":"8801"}})") << 200 << "TgPayVC"
                                        << QString() << QStringLiteral("8801");
        // order_id as a number reaches the pay screen as the text "8802".
        QTest::newRow("placed, number 0") << QByteArray(R"({"error":0,"data":{"order_id":8802}})") << 200 << "TgPayVC"
                                          << QString() << QStringLiteral("8802");
        // Success without an order_id cannot open the pay screen, so the form shows
        // failures::kNoData.
        QTest::newRow("placed without an order id")
            << QByteArray(R"({"error":"0","data":{}})") << 200 << "TgBuyVC" << failures::kNoData << QString();
        // An error value other than 0 or 1 leaves the form on top with no HUD, even though a msg
        // is present.
        QTest::newRow("other error value")
            << QByteArray(R"({"error":"2","data":{"msg":"x"}})") << 200 << "TgBuyVC" << QString() << QString();
        // A 500 status does not stop the body from being read: its msg is shown like any refusal.
        QTest::newRow("server error with a message") << QByteArray(R"({"error":"1","data":{"msg":"服务器忙"}})") << 500
                                                     << "TgBuyVC" << QStringLiteral("服务器忙") << QString();
        QTest::newRow("not JSON") << QByteArray("oops") << 200 << "TgBuyVC" << failures::kNoData << QString();
    }

    // Every row places the same order: 1250 cents, quantity 3, a full mobile number.
    void orderReply() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, opens);
        QFETCH(QString, hud);
        QFETCH(QString, checkId);
        logIn();
        m_portal->reply(kBuy, Reply::json(body, status));
        open(1250);
        press(QStringLiteral("plusButton"), 2);
        field("phonetext")->setText(QStringLiteral("13800000000"));
        uitest::tap(button("orderButton"));
        // The HUD can hide by itself, so waitForHudText polls for the text and reports the look it
        // saw; starting from Spinner makes a missed read fail the Error comparison.
        if (!hud.isEmpty()) {
            ProgressHud::Look look = ProgressHud::Look::Spinner;
            QVERIFY(uitest::waitForHudText(hud, &look));
            QCOMPARE(look, ProgressHud::Look::Error);
        }
        QTRY_COMPARE(m_portal->count(kBuy), 1);
        // Waiting for isOrdering to clear makes sure the reply has been handled before the top
        // screen is checked.
        QTRY_VERIFY(!m_form->isOrdering());

        // Compares the class name of the top screen with the row's expected name.
        QCOMPARE(QString::fromLatin1(m_stack->topViewController()->metaObject()->className()), opens);
        if (hud.isEmpty())
            QVERIFY(!ProgressHud::isShown());
        // Whatever the reply, the order button is enabled again afterwards.
        QVERIFY(button("orderButton")->isEnabled());

        // The qobject_casts choose which further checks apply; each is null unless that screen is
        // on top.
        if (auto* bind = qobject_cast<MoreBindTgVC*>(m_stack->topViewController())) {
            QCOMPARE(bind->title(), QStringLiteral("绑定团购帐号"));
            QVERIFY(bind->hidesBottomBarWhenPushed());
        }
        if (auto* pay = qobject_cast<TgPayVC*>(m_stack->topViewController())) {
            QCOMPARE(pay->check_id(), checkId);
            // The pay screen gets the deal's values as texts: 1250 cents gives "12.50", and 3 ×
            // 12.50 gives "37.50".
            QCOMPARE(pay->tid(), QStringLiteral("7"));
            QCOMPARE(pay->protitle(), QStringLiteral("本城老街火锅双人套餐"));
            QCOMPARE(pay->price(), QStringLiteral("12.50"));
            QCOMPARE(pay->num(), QStringLiteral("3"));
            QCOMPARE(pay->allprice(), QStringLiteral("37.50"));
            // Unlike the form, the pay screen is pushed with no title and keeps the bottom bar.
            QVERIFY(pay->title().isEmpty());
            QVERIFY(!pay->hidesBottomBarWhenPushed());
            // The form stays under it with its quantity and texts.
            QCOMPARE(m_form->num(), 3);
            QCOMPARE(field("phonetext")->text(), QStringLiteral("13800000000"));
        }
    }

    // While an order is on its way the button is disabled and the HUD spins: a double tap orders once.
    void doubleTapOrdersOnce() {
        logIn();
        // A 300 ms delay keeps the first order in flight while the second tap and the direct call
        // arrive.
        m_portal->reply(
            kBuy, Reply::json(QJsonObject{{"error", "0"}, {"data", QJsonObject{{"order_id", "9"}}}}).withDelay(300));
        open();
        field("phonetext")->setText(QStringLiteral("13800000000"));
        QPushButton* order = button("orderButton");
        uitest::tap(order);
        // Right after the tap the button is disabled and the HUD spins.
        QVERIFY(!order->isEnabled());
        QVERIFY(ProgressHud::isShown());
        QCOMPARE(ProgressHud::look(), ProgressHud::Look::Spinner);
        // A tap on the disabled button does nothing; the direct clickBuyBtn call bypasses the
        // button, so only the form's own state can keep it from ordering again.
        uitest::tap(order);
        m_form->clickBuyBtn();

        QTRY_VERIFY(qobject_cast<TgPayVC*>(m_stack->topViewController()));
        QCOMPARE(m_portal->count(kBuy), 1);
        // Three screens: the detail root, the form and a single pay screen.
        QCOMPARE(m_stack->viewControllers().size(), 3);
        QVERIFY(order->isEnabled());
    }

    // The view moves up so the edited field stays above the keyboard, and back down afterwards.
    void keyboardLift_data() {
        // The rows fit lift = max(0, k − view height), with k = 498 for the mobile and 556 for the
        // remark: 556 − 504 = 52, and 498 − 504 is below zero, so 0.
        QTest::addColumn<int>("windowHeight");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("viewHeight");
        QTest::addColumn<int>("lift");
        QTest::newRow("416 high, mobile") << 480 << "phonetext" << 416 << 82;
        QTest::newRow("416 high, remark") << 480 << "buynotice" << 416 << 140;
        QTest::newRow("504 high, mobile") << 568 << "phonetext" << 504 << 0;
        QTest::newRow("504 high, remark") << 568 << "buynotice" << 504 << 52;
    }

    void keyboardLift() {
        QFETCH(int, windowHeight);
        QFETCH(QString, field);
        QFETCH(int, viewHeight);
        QFETCH(int, lift);
        // Shrinks the window so the view height, and with it the expected lift, changes.
        m_window->setFixedSize(platform::Window::kWidth, windowHeight); // an older, shorter phone
        open();
        // The form is laid out asynchronously, so its height is polled until it matches.
        QTRY_COMPARE(m_form->height(), viewHeight);
        // The orderForm container is what moves: its y becomes −lift while the form itself stays
        // put.
        QWidget* container = uitest::findByName(m_form, QStringLiteral("orderForm"));
        QVERIFY(container);

        platform::TextField* edited = this->field(field);
        // Calls the editing callbacks directly, so no real keyboard or focus is needed.
        edited->onDidBeginEditing(edited);
        // currentLift is set at once, while the container's y reaches −lift only once the
        // animation runs, hence QTRY.
        QCOMPARE(m_form->currentLift(), lift);
        QTRY_COMPARE(container->y(), -lift);

        edited->onDidEndEditing(edited);
        QCOMPARE(m_form->currentLift(), 0);
        QTRY_COMPARE(container->y(), 0);
        // The animation is found by objectName; its 300 ms duration is part of what the test
        // requires.
        auto* animation = m_form->findChild<QPropertyAnimation*>(QStringLiteral("ResizeForKeyBoard"));
        QVERIFY(animation);
        QCOMPARE(animation->duration(), 300);
    }

    // The mobile field's return key moves on to the remark; the remark's ends editing.
    void returnKeys() {
        open();
        // Focus can only move in an active window, so the test waits for activation first.
        QVERIFY(QTest::qWaitForWindowActive(window()));
        platform::TextField* mobile = field("phonetext");
        platform::TextField* remark = field("buynotice");
        mobile->becomeFirstResponder();
        QTRY_VERIFY(mobile->isFirstResponder());
        mobile->pressReturn();
        QTRY_VERIFY(remark->isFirstResponder());
        remark->pressReturn();
        QTRY_VERIFY(!remark->isFirstResponder() && !mobile->isFirstResponder());
        // Ending editing through the return key also drops the lift to 0.
        QTRY_COMPARE(m_form->currentLift(), 0);

        // A touch on the background ends editing too.
        mobile->becomeFirstResponder();
        QTRY_VERIFY(mobile->isFirstResponder());
        // tapAt reports whether the tap reached a widget; this point is meant to land on the
        // form's background, outside both fields.
        QVERIFY(uitest::tapAt(m_form, QPoint(160, 400)));
        QTRY_VERIFY(!mobile->isFirstResponder());
    }

    // Against the sample portal: its bound member orders, a member without a binding is sent to bind.
    void samplePortalOrders_data() {
        // uid and token must match accounts in the sample portal's data; opens names the screen
        // expected on top.
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("opens");
        QTest::newRow("bound member") << "10086"
                                      << "5f2b8c1e9a7d4e3b8c6a1f0e2d4b6a8c"
                                      << "TgPayVC";
        QTest::newRow("member without binding") << "10087"
                                                << "9e8d7c6b5a4f3e2d1c0b9a8f7e6d5c4b"
                                                << "MoreBindTgVC";
        QTest::newRow("wrong token") << "10086"
                                     << "not-the-token"
                                     << "TgBuyVC";
    }

    void samplePortalOrders() {
        QFETCH(QString, uid);
        QFETCH(QString, token);
        QFETCH(QString, opens);
        // SamplePortal serves the files under SAMPLE_PORTAL_DATA_DIR; start must succeed before
        // baseUrl is used.
        SamplePortal portal(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        QVERIFY(portal.start(0));
        // Points the group-buy base URL at the sample portal, so the order goes to it instead of
        // FakePortal.
        Config::instance().groupBuyBaseUrl = portal.baseUrl();
        logIn(uid, token);

        // Orders deal "1" at 5800 cents, as stored in the sample data.
        open(5800, QStringLiteral("1"));
        field("phonetext")->setText(QStringLiteral("13800000000"));
        uitest::tap(button("orderButton"));
        // Only the refused row shows a HUD; it is polled because the HUD can hide before a later
        // read.
        if (opens == QLatin1String("TgBuyVC"))
            QVERIFY(uitest::waitForHudText(QStringLiteral("请先登录后再购买")));
        QTRY_VERIFY(!m_form->isOrdering());
        QCOMPARE(QString::fromLatin1(m_stack->topViewController()->metaObject()->className()), opens);
        // A placed order must carry a positive numeric check id.
        if (auto* pay = qobject_cast<TgPayVC*>(m_stack->topViewController()))
            QVERIFY(pay->check_id().toLongLong() > 0);
    }
};

// QTEST_MAIN generates main(); the .moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(TestOrderForm)
#include "tst_order_form.moc"
