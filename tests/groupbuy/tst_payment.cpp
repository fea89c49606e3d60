/*
 * Tests the payment screen TgPayVC and the code around it: building and RSA-signing the order
 * text, reading amounts from server replies, handing the signed order to a payment client by URL,
 * and believing only returns that are signed. Before each test, init puts the partner and a test
 * key pair into Config, clears PendingPayments, routes hand-offs into m_handOffs and store links
 * into a RecordingOpener, logs in and pushes two titled screens. A typical path: open pushes a
 * TgPayVC, which posts its check; a tap posts to the pay endpoint; an online reply is signed,
 * handed off and kept as pending; and a return URL given to AppDelegate settles it. Some tests
 * drive a PendingPayments file directly with an injected clock; the end-to-end tests swap in a
 * PaymentApp that shows a sheet and calls back into the app.
 */
#include <QtTest>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "EnvScope.h"
#include "FakePortal.h"
#include "LayoutCheck.h"
#include "PaymentApp.h"
#include "SamplePortal.h"
#include "ScreenFixture.h"
#include "SignedOrder.h"
#include "SignedResult.h"
#include "UiHelpers.h"
#include "app/AppDelegate.h"
#include "app/groupbuy/TgPayVC.h"
#include "common/FailureDisplay.h"
#include "common/PaymentOrder.h"
#include "core/Config.h"
#include "platform/outside/PaymentClient.h"
#include "platform/screens/AlertView.h"
#include "platform/screens/NavigationController.h"
#include "platform/screens/ProgressHud.h"
#include "platform/screens/Window.h"
#include "platform/services/Base64.h"
#include "platform/services/PrivateFiles.h"
#include "platform/services/Rsa.h"
#include "platform/services/UrlOpener.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/ElidedLabel.h"

using platform::PaymentClient;
using platform::ProgressHud;
using Reply = FakePortal::Reply;

namespace {

// TEST KEY ONLY: a 1024-bit RSA key pair made for these tests and used nowhere else.
const QString kTestPrivateKey = QStringLiteral(
    "MIICeHHLEDZUElhmgyrE6v3DFLUOEWZVTxOjyvPyNjVATgJMEBQ1lgukfCc30gvdnW0GnjGPSB1+QIPNRX/ZADZ51z9M00OgLxifUGUOuODANQ3p"
    "VnntmDx8bmP89e5MkaM7uwsa+kIKEyT8LK4aJVa2LjQwJqWhPZZAoTY5i52JXlsSeXdarBOggqFag22MhF+"
    "DnvZeHktDIIJLCW8x77X4WXbzAgMBAAEC"
    "gYEAj9PdDe//Q5sd1w7jOV6uoLFmw8D7v1bOiJtSNLZ/7mC9z43mzLLvRdhGO6uKiYyKmvNY1UWoax0KqlJB3MiUDlFRoj26E/"
    "blRFHtCEVUZozuL3zZ"
    "HuvDo+KiQNa/2tm/T/FMOYVkYlEs/"
    "2C66PSfy3PRbPugwJVWVKDkTQRG57ECQQDhaGdqwX6tUkFFqvahgCF5HfKO2zknqpx0vi8ObZQEGtRM+BapYqK/"
    "3HuqFOuUPun0pS2rZF/"
    "nr2SD5H6nv5HnAkEAyvW6+yAPAHvEa1OL+T650oypqSsQiPB3tLer16XSpem4BvS6q0kTVxXzQ6OKpsYO0jnGMkeaHM6pGaZk"
    "FwepFQJBAIcXuZOD8FYUTEZi1nmof2dFiZAQ10psuGRHb5BoICPtqHuQ3JQcJ4pxrDQdYatxoWocbSihedEzjzx0/2uuJtUCQQCERHxkqFHeiMpK/"
    "5mb"
    "B2vmcVEoNC6Eb+IzXfeZhDGxeo05y0fT1L3L5Twx+mSjpzOFga1OmycuWugNFUjpUU65AkAlAQj8k9uDA1v2wF1+"
    "FSBvsQAg0OgrNdCRfq7PyvFNlFos"
    "fWIWEC7WSe5jNkRSrgu9VV69dxBgQVOHpKlEOjXA");
// The public half of the test pair: tests verify the app's signatures with it, and badKey supplies
// it where a private key is expected.
const QString kTestPublicKey = QStringLiteral(
    "MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQCytL8oLpRbuOnob2hNRrIAhjlufg0lC1FP1C1jveYvFOtV4CJMIUF1F5QUFR0O21Z57Zg8fG5j/"
    "PXuTJGjO7sLGvpCChMk/CyuGiVWti40MCaloT2WQKE2OYudiV5bEnl3WqwToIKhWoNtjIRfg572Xh5LQyCCSwlvMe+1+Fl28wIDAQAB");

// Used as both partner and seller in every order text built here.
const QString kPartner = QStringLiteral("2088000000000001");
const QString kTitle = QStringLiteral("本城老街火锅双人套餐");
const QString kCheck = QStringLiteral("/api/app_check.php");
const QString kPay = QStringLiteral("/api/app_pay.php");
// Appended to the portal's base URL, this path is the notify_url the order text must carry.
const QString kNotify = QStringLiteral("/api/app_pay/notify_url.php");
// The alert text the app shows once a successful return has been believed.
const QString kDone = QStringLiteral("支付完成,请注意查收短信或在App'我的-团购券'中查看相关信息");

// The order text of the golden vector, and its signature under the test key (made with another RSA tool).
const QString kGoldenSpec = QStringLiteral(
    "partner=\"2088000000000001\"&seller=\"2088000000000001\"&out_trade_no=\"go-30001-3800\"&subject=\"本城老街火锅双人"
    "套餐\"&body=\"本城老街火锅双人套餐\"&total_fee=\"38.00\"&notify_url=\"http://127.0.0.1:8780/api/app_pay/"
    "notify_url.php\"");
// Base64 of the signature of kGoldenSpec under the test private key; PKCS #1 v1.5 signing is
// deterministic, so the app must produce exactly these bytes.
const QString kGoldenSignature =
    QStringLiteral("d/3NaM9EHMH4ILnKYPqagKwgtVFXQH0v/uSg6lAWDLntTNQogHaH5vIZKeW6BOzPGvXMlL0cH/"
                   "CAA9utA2xJl1qOK36NP7pmKhec5XTE2cigwc4V4D8pjT6WNMEZXrSESZ9kR+KHh7bghNtpMbpiCRq5R+"
                   "9duHUZ60SB9Lezy5U=");

// Takes the place of the shared UrlOpener so that store links are recorded in order instead of
// opened; it always reports success.
class RecordingOpener : public platform::UrlOpener {
public:
    bool openUrl(const QUrl& url) override {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

QString labelText(QWidget* root, const QString& name) {
    auto* label = root ? root->findChild<QLabel*>(name) : nullptr;
    return label ? label->text() : QStringLiteral("<no label %1>").arg(name);
}

// Writes the three UserDefaults keys the pay screen sends as muid, musername and mtoken.
void logIn(const QString& uid = QStringLiteral("10086"), const QString& token = QStringLiteral("tok+en/1"),
           const QString& name = QStringLiteral("欧阳小明")) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(QStringLiteral("userid"), uid);
    defaults.setString(QStringLiteral("username"), name);
    defaults.setString(QStringLiteral("token"), token);
}

// A check summary with every amount as a string; credityes "0" gives the online top-up wording for
// newpaymoney and "1" the balance wording, as the orderCheck rows show.
QJsonObject checkRecord(const QString& credityes) {
    return QJsonObject{{"price", "58.00"},        {"quantity", "1"},       {"origin", "58.00"},
                       {"mobile", "13800000001"}, {"remark", "不要香菜"},  {"usermoney", "20.00"},
                       {"newpaymoney", "38.00"},  {"credityes", credityes}};
}

// Turns a JSON object into the compact bytes used as a reply body.
QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A successful pay reply asking for online payment; passing QJsonValue::Undefined leaves that key
// out of the object, which the "missing" rows rely on.
QJsonObject online(const QJsonValue& amount, const QJsonValue& payId) {
    return QJsonObject{{"error", "0"},
                       {"data", QJsonObject{{"credityes", "0"}, {"newpaymoney", amount}, {"pay_id", payId}}}};
}

// The parts of a handed-over order as the payment client reads them; empty parts when it reads none.
signedorder::Parts partsOf(const QString& orderString) {
    // value_or gives empty Parts when the string cannot be read, so later field checks fail on
    // values instead of on an empty optional.
    return signedorder::read(orderString).value_or(signedorder::Parts{});
}

// The answer of a return URL as JSON, and a return URL made of such JSON.
QJsonObject answerOf(const QUrl& url) {
    // The return URL's query is percent-encoded JSON: decode the bytes, then parse; anything
    // unreadable gives an empty object.
    return QJsonDocument::fromJson(QByteArray::fromPercentEncoding(url.query(QUrl::FullyEncoded).toLatin1())).object();
}
QUrl returnUrlOf(const QJsonObject& answer) {
    // The inverse of answerOf: compact JSON, percent-encoded, behind the app's return scheme, so a
    // tampered answer can be delivered as a URL.
    return QUrl::fromEncoded("cityportalOnline://safepay/?" +
                             QUrl::toPercentEncoding(QString::fromUtf8(compact(answer))));
}

} // namespace

class TestPayment : public QObject, public ScreenFixture {
    Q_OBJECT

private:
    // Turns null once the screen is popped and deleted; comeBack and handOffAfterTheScreenWent
    // wait on that.
    QPointer<TgPayVC> m_pay;
    // Every URL the app asked PaymentClient to open, in order; the last is the latest hand-off.
    QList<QUrl> m_handOffs;
    // When false, the app opener refuses every URL, which the app reports as a missing client.
    bool m_clientInstalled = true;
    // Lives as long as the test object; cleanup detaches it from UrlOpener.
    RecordingOpener m_opener;

    // Pushing the screen makes it post its check right away, so tests that script kCheck do so
    // before calling open; the defaults are check id 30001, tid "1" and 58.00 × 1.
    TgPayVC* open(const QString& checkId = QStringLiteral("30001"), const QString& title = kTitle) {
        m_pay = new TgPayVC;
        m_pay->setCheck_id(checkId);
        m_pay->setTid(QStringLiteral("1"));
        m_pay->setProtitle(title);
        m_pay->setPrice(QStringLiteral("58.00"));
        m_pay->setNum(QStringLiteral("1"));
        m_pay->setAllprice(QStringLiteral("58.00"));
        m_stack->push(m_pay, false);
        return m_pay;
    }

    // Null-safe, since the screen may already have been popped and deleted.
    QPushButton* payButton() const {
        return m_pay ? m_pay->findChild<QPushButton*>(QStringLiteral("payButton")) : nullptr;
    }

    // The order string of the latest hand-off.
    QString handedOrder() const {
        // Empty when nothing was handed off; a marker text when the last URL is not a hand-off, so
        // a comparison shows what went wrong.
        if (m_handOffs.isEmpty())
            return QString();
        const std::optional<platform::PaymentHandOff> handOff = PaymentClient::readHandOff(m_handOffs.last());
        return handOff ? handOff->dataString : QStringLiteral("<not a hand-off>");
    }

    // The stand-in client opens for the app's hand-offs and returns its answers to `app`.
    static void connectStandIn(PaymentApp& client, AppDelegate& app) {
        // Both lambdas capture by reference, so client and app must outlive every hand-off; tests
        // declare them locally and reset the opener before returning.
        PaymentClient::shared().setAppOpener([&client](const QUrl& url) { return client.open(url); });
        client.setReturnToApp(
            [&app](const QUrl& url) { app.applicationOpenURLSourceApplicationAnnotation(url, QString(), QVariant()); });
    }

    // The payment client's return for trade number `tradeNo`: a success (or not) signed by the service.
    static void signedReturn(AppDelegate& app, const QString& tradeNo, bool success) {
        // Result text for a fixed 38.00 fee, signed with the test private key; the return only
        // counts once verified with Config's paymentPublicKey, the matching test key.
        const QString result = QStringLiteral("partner=\"%1\"&out_trade_no=\"%2\"&total_fee=\"38.00\"&success=\"%3\"")
                                   .arg(kPartner, tradeNo, success ? QStringLiteral("true") : QStringLiteral("false"));
        app.applicationOpenURLSourceApplicationAnnotation(
            PaymentClient::returnUrl(payment::kAppScheme, PaymentClient::kSucceeded, QString(),
                                     signedResult(result, kTestPrivateKey)),
            QString(), QVariant());
    }

    // The message of the alert shown now; empty when none shows.
    static QString alertMessage() {
        // Returns an empty string when no alert is up, so comparing it against a message fails
        // cleanly.
        const platform::AlertView* alert = uitest::currentAlert();
        return alert ? alert->message() : QString();
    }

    // The order 30001 is paid online: the server names trade number go-30001-3800, which goes to the
    // payment client.
    void handOffTheOrder() {
        // A summary with credityes "0" and a pay reply asking for 38.00 online under the trade
        // number go-30001-3800.
        m_portal->reply(kCheck, Reply::json(QJsonObject{{"error", "0"}, {"data", checkRecord("0")}}));
        m_portal->reply(kPay, Reply::json(online("38.00", "go-30001-3800")));
        open();
        uitest::tap(payButton());
        // One hand-off means the order was signed, handed to the client and kept as pending.
        QTRY_COMPARE(m_handOffs.size(), 1);
    }

    // The member comes back to the order: on the same pay screen, on a new one, or after the app started
    // again.
    void comeBack(const QString& where) {
        // "new" pops the screen, waits for its deletion and opens a fresh one for the same order;
        // "restart" reloads PendingPayments from its file as a fresh start would; "same" changes
        // nothing.
        if (where == QLatin1String("new")) {
            m_stack->pop(false);
            QTRY_VERIFY(!m_pay);
            open();
        } else if (where == QLatin1String("restart")) {
            payment::PendingPayments::shared().load();
        }
    }

    // Records hand-offs instead of launching anything; refusing while m_clientInstalled is false
    // makes the app believe no client is installed.
    void useTheSystemsOpener() {
        PaymentClient::shared().setAppOpener([this](const QUrl& url) {
            if (!m_clientInstalled)
                return false;
            m_handOffs.append(url);
            return true;
        });
    }

private Q_SLOTS:
    void init() {
        // No root yet; the root and a second screen are pushed at the end of init, after the
        // shared state is ready.
        setUpWithoutRoot();
        Config& config = Config::instance();
        config.appKey = QStringLiteral("testappkey");
        config.paymentPartner = kPartner;
        config.paymentPrivateKey = kTestPrivateKey;
        config.paymentPublicKey = kTestPublicKey;
        // Clearing the pending record keeps an order handed off in an earlier test from making
        // this one ask to pay again.
        payment::PendingPayments::shared().clear();
        m_handOffs.clear();
        m_clientInstalled = true;
        useTheSystemsOpener();
        m_opener.opened.clear();
        // Undone in cleanup, because m_opener is a member and belongs to this test object.
        platform::UrlOpener::setShared(&m_opener);
        logIn();
        // Stack: the home screen, then the order screen; open pushes the pay screen third, and a
        // balance payment pops back to the root.
        showAsRoot(titledScreen(QStringLiteral("首页")))->push(titledScreen(QStringLiteral("提交订单")), false);
    }

    // Resets the shared openers because both capture state of this test object: the lambda holds
    // `this` and UrlOpener holds &m_opener.
    void cleanup() {
        tearDown();
        PaymentClient::shared().setAppOpener(nullptr);
        platform::UrlOpener::setShared(nullptr);
    }

    // The seven fields in their order, quoted, with nothing escaped.
    void goldenOrderText() {
        // The seven fields in this fixed order, each quoted; the subject is compared raw, not
        // percent-encoded.
        payment::Order order;
        order.partner = kPartner;
        order.seller = kPartner;
        order.tradeNo = QStringLiteral("go-30001-3800");
        order.subject = kTitle;
        order.body = kTitle;
        order.totalFee = QStringLiteral("38.00");
        order.notifyUrl = QStringLiteral("http://127.0.0.1:8780/api/app_pay/notify_url.php");
        QCOMPARE(order.spec(), kGoldenSpec);
    }

    // SHA-1 with RSA, PKCS #1 v1.5: the same bytes as the fixed vector, verified by the public key, and
    // escaped so that no raw "+", "/" or "=" stands in the order string.
    void signatureMatchesFixedVector() {
        // orderString signs the text and appends sign and sign_type; read splits them off again.
        const std::optional<QString> orderString = payment::orderString(kGoldenSpec, kTestPrivateKey);
        QVERIFY(orderString);
        const std::optional<signedorder::Parts> split = signedorder::read(*orderString);
        QVERIFY(split);
        QCOMPARE(split->spec, kGoldenSpec);
        QCOMPARE(split->signType, QStringLiteral("RSA"));
        // Equal Base64 means the app produced the exact bytes of the signature in
        // kGoldenSignature, not just one that verifies.
        QCOMPARE(QString::fromLatin1(platform::base64::encode(split->signature)), kGoldenSignature);
        QVERIFY(platform::rsa::verify(kGoldenSpec.toUtf8(), split->signature, kTestPublicKey));
        // The whole string below holds the signature with every "+", "/" and "=" escaped.
        QString unescaped = kGoldenSignature;
        unescaped.replace(QStringLiteral("+"), QStringLiteral("%2B"))
            .replace(QStringLiteral("/"), QStringLiteral("%2F"))
            .replace(QStringLiteral("="), QStringLiteral("%3D"));
        QCOMPARE(*orderString,
                 kGoldenSpec + QStringLiteral("&sign=\"") + unescaped + QStringLiteral("\"&sign_type=\"RSA\""));
    }

    // A title may hold the signature fields' own markers: the stand-in splits at the signature the app
    // appended, and checks what the app signed.
    void standInReadsOrderWhoseTitleHoldsTheMarkers_data() {
        // Titles that hold "&sign=" or "&sign_type=" would cut the order text short if read split
        // at the first marker.
        QTest::addColumn<QString>("title");
        QTest::newRow("sign") << QStringLiteral("套餐&sign=");
        QTest::newRow("sign_type") << QStringLiteral("套餐&sign_type=");
        QTest::newRow("plain") << kTitle;
    }

    void standInReadsOrderWhoseTitleHoldsTheMarkers() {
        QFETCH(QString, title);
        payment::Order order;
        order.partner = kPartner;
        order.seller = kPartner;
        order.tradeNo = QStringLiteral("go-30001-3800");
        // quoteFree strips double quotes, as quoteInTitle shows; these titles hold no quotes, so
        // they pass unchanged.
        order.subject = payment::quoteFree(title);
        order.body = kTitle;
        order.totalFee = QStringLiteral("38.00");
        order.notifyUrl = QStringLiteral("http://127.0.0.1:8780/api/app_pay/notify_url.php");
        const QString spec = order.spec();
        const std::optional<QString> orderString = payment::orderString(spec, kTestPrivateKey);
        QVERIFY(orderString);
        const std::optional<signedorder::Parts> parts = signedorder::read(*orderString);
        QVERIFY(parts);
        // Getting the whole spec back, and a signature that verifies, shows the read split at the
        // appended signature, not at a marker inside the subject.
        QCOMPARE(parts->spec, spec);
        QCOMPARE(parts->signType, QStringLiteral("RSA"));
        QVERIFY(platform::rsa::verify(spec.toUtf8(), parts->signature, kTestPublicKey));
    }

    void totalFee_data() {
        // A null expected fee means totalFee must refuse the value.
        QTest::addColumn<QJsonValue>("amount");
        QTest::addColumn<QString>("fee"); // null: refused
        QTest::newRow("text, two decimals") << QJsonValue("38.00") << QStringLiteral("38.00");
        // A string amount is kept as written once it passes the checks: "12.5" stays "12.5".
        QTest::newRow("text, one decimal, as it came") << QJsonValue("12.5") << QStringLiteral("12.5");
        QTest::newRow("text, whole") << QJsonValue("12") << QStringLiteral("12");
        QTest::newRow("number, two decimals") << QJsonValue(19.99) << QStringLiteral("19.99");
        // A number is written with two decimals: 12.5 gives "12.50" and 38 gives "38.00".
        QTest::newRow("number, written with two decimals") << QJsonValue(12.5) << QStringLiteral("12.50");
        QTest::newRow("number, whole") << QJsonValue(38) << QStringLiteral("38.00");
        QTest::newRow("one cent") << QJsonValue("0.01") << QStringLiteral("0.01");
        // Zero, negative values, more than two decimals, exponents, spaces, quotes, a bare point,
        // empty or missing values and non-numeric JSON kinds are all refused.
        QTest::newRow("zero") << QJsonValue("0") << QString();
        QTest::newRow("zero, number") << QJsonValue(0) << QString();
        QTest::newRow("negative") << QJsonValue("-1.00") << QString();
        QTest::newRow("negative number") << QJsonValue(-3) << QString();
        QTest::newRow("three decimals") << QJsonValue("12.345") << QString();
        QTest::newRow("three decimals, number") << QJsonValue(12.345) << QString();
        QTest::newRow("exponent") << QJsonValue("1e3") << QString();
        QTest::newRow("spaces") << QJsonValue(" 12") << QString();
        QTest::newRow("quote") << QJsonValue("12\"&total_fee=\"0.01") << QString();
        QTest::newRow("bare point") << QJsonValue("12.") << QString();
        QTest::newRow("empty") << QJsonValue("") << QString();
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QString();
        QTest::newRow("bool") << QJsonValue(true) << QString();
        QTest::newRow("object") << QJsonValue(QJsonObject{{"v", 1}}) << QString();
    }

    void totalFee() {
        QFETCH(QJsonValue, amount);
        QFETCH(QString, fee);
        const std::optional<QString> got = payment::totalFee(amount);
        // QString() is null while "" is not, so fee.isNull() marks the refusal rows, including the
        // empty-string one.
        QCOMPARE(got.has_value(), !fee.isNull());
        if (got)
            QCOMPARE(*got, fee);
    }

    // The summary as the order check gives it.
    void orderCheck_data() {
        QTest::addColumn<QByteArray>("body");
        // The four labels in the order listed in this column's comment.
        QTest::addColumn<QStringList>("labels"); // proinfo, userprice, payprice, buyinfo
        QTest::addColumn<QString>("hud");
        // The labels' texts before any summary arrives; a refused or unreadable check leaves them
        // as they are.
        const QStringList before = {QStringLiteral("单价:58.00 X 数量:1 = 总价:58.00元"), QStringLiteral("余额:0.00元"),
                                    QStringLiteral("本次在线支付:0.00元"), QStringLiteral("手机及附言")};
        // credityes "0": the 38.00 to pay is worded as a top-up, beside the 20.00 balance.
        QTest::newRow("online") << compact(QJsonObject{{"error", "0"}, {"data", checkRecord("0")}})
                                << QStringList{"单价:58.00 X 数量:1 = 总价:58.00元", "帐户余额:20.00元",
                                               "本次充值:38.00元", "手机:13800000001,订单附言:不要香菜"}
                                << QString();
        // error as the number 0 is accepted like the string "0"; credityes "1" gives the balance
        // wording.
        QTest::newRow("balance") << compact(QJsonObject{{"error", 0}, {"data", checkRecord("1")}})
                                 << QStringList{"单价:58.00 X 数量:1 = 总价:58.00元", "帐户余额:20.00元",
                                                "本次余额支付:38.00元", "手机:13800000001,订单附言:不要香菜"}
                                 << QString();
        QJsonObject noCredit = checkRecord("0");
        noCredit.remove("credityes");
        // A missing credityes gives the same wording as "1".
        QTest::newRow("credityes missing") << compact(QJsonObject{{"error", "0"}, {"data", noCredit}})
                                           << QStringList{"单价:58.00 X 数量:1 = 总价:58.00元", "帐户余额:20.00元",
                                                          "本次余额支付:38.00元", "手机:13800000001,订单附言:不要香菜"}
                                           << QString();
        // A value the reply leaves out (or sends blank or of no readable kind) leaves its part out; a number
        // shows in its text form.
        QTest::newRow("amounts missing") << compact(QJsonObject{{"error", "0"},
                                                                {"data", QJsonObject{{"mobile", "13800000001"},
                                                                                     {"remark", "不要香菜"},
                                                                                     {"credityes", "0"}}}})
                                         << QStringList{"", "", "", "手机:13800000001,订单附言:不要香菜"} << QString();
        // Numbers are shown in their short text form: 116.5, not 116.50, and 0, not 0.00.
        QTest::newRow("amounts as numbers")
            << compact(QJsonObject{{"error", "0"},
                                   {"data", QJsonObject{{"price", 58},
                                                        {"quantity", 2},
                                                        {"origin", 116.5},
                                                        {"usermoney", 0},
                                                        {"newpaymoney", 116.5},
                                                        {"credityes", 0}}}})
            << QStringList{"单价:58 X 数量:2 = 总价:116.5元", "帐户余额:0元", "本次充值:116.5元", ""} << QString();
        // A blank quantity drops the quantity part of proinfo; an object or null amount blanks its
        // label; without a mobile, buyinfo holds only the remark.
        QTest::newRow("some amounts blank or of no readable kind")
            << compact(QJsonObject{{"error", "0"},
                                   {"data", QJsonObject{{"price", "58.00"},
                                                        {"quantity", " "},
                                                        {"origin", "58.00"},
                                                        {"usermoney", QJsonObject{}},
                                                        {"newpaymoney", QJsonValue::Null},
                                                        {"remark", "不要香菜"},
                                                        {"credityes", "1"}}}})
            << QStringList{"单价:58.00,总价:58.00元", "", "", "订单附言:不要香菜"} << QString();
        QTest::newRow("refused") << QByteArray(R"({"error":"1","data":{"msg":"订单不存在"}})") << before
                                 << QStringLiteral("订单不存在");
        // data as an array cannot be read as a summary, so failures::kNoData is shown.
        QTest::newRow("data not an object") << QByteArray(R"({"error":"0","data":[]})") << before << failures::kNoData;
    }

    void orderCheck() {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, labels);
        QFETCH(QString, hud);
        m_portal->reply(kCheck, Reply::json(body));
        open();
        QTRY_COMPARE(m_portal->count(kCheck), 1);
        const FakePortal::Recorded sent = m_portal->last(kCheck);
        // The check's query carries the deal's tid, while its form body carries the check id.
        QCOMPARE(sent.query.query(QUrl::FullyEncoded), QStringLiteral("id=1"));
        QCOMPARE(sent.formMap.value("id"), QStringLiteral("30001"));
        QCOMPARE(sent.formMap.value("muid"), QStringLiteral("10086"));
        QCOMPARE(sent.formMap.value("mtoken"), QStringLiteral("tok+en/1"));
        QCOMPARE(sent.formMap.value("appkey"), QStringLiteral("testappkey"));
        // With no HUD expected, wait for payprice to change before comparing all four labels;
        // otherwise wait for the error text.
        if (hud.isEmpty()) {
            QTRY_COMPARE(labelText(m_pay, "payprice"), labels.at(2));
            QVERIFY(!ProgressHud::isShown());
        } else {
            QTRY_COMPARE(ProgressHud::text(), hud);
            QCOMPARE(ProgressHud::look(), ProgressHud::Look::Error);
        }
        QCOMPARE((QStringList{labelText(m_pay, "proinfo"), labelText(m_pay, "userprice"), labelText(m_pay, "payprice"),
                              labelText(m_pay, "buyinfo")}),
                 labels);
        QCOMPARE(labelText(m_pay, "protitle"), kTitle);
    }

    // A long remark wraps under the mobile and ends in "…" when it is longer still; nothing of the
    // form is cut or overlaps.
    void longRemark_data() {
        QTest::addColumn<QString>("remark");
        QTest::addColumn<bool>("whole");
        QTest::newRow("two lines") << QStringLiteral("周六晚上六点到店，四位成人一位儿童，请预留靠窗的包间") << true;
        // Four times the two-line remark cannot fit, so the label must elide it instead of showing
        // it whole.
        QTest::newRow("longer") << QStringLiteral("周六晚上六点到店，四位成人一位儿童，请预留靠窗的包间").repeated(4)
                                << false;
    }

    void longRemark() {
        QFETCH(QString, remark);
        QFETCH(bool, whole);
        QJsonObject record = checkRecord("0");
        record.insert("remark", remark);
        m_portal->reply(kCheck, Reply::json(QJsonObject{{"error", "0"}, {"data", record}}));
        open();
        QTRY_COMPARE(labelText(m_pay, "buyinfo"), QStringLiteral("手机:13800000001,订单附言:") + remark);
        // layoutcheck lists cut or overlapping widgets in the screen; the report names them on
        // failure.
        const QStringList faults = layoutcheck::findings(m_pay);
        QVERIFY2(faults.isEmpty(), qPrintable(layoutcheck::report(QStringLiteral("payment"), faults)));
        auto* line = m_pay->findChild<platform::ElidedLabel*>(QStringLiteral("buyinfo"));
        QVERIFY(line);
        QCOMPARE(line->showsWholeText(), whole);
        // Even the elided text keeps at least two lines.
        QVERIFY(line->shownLines().size() >= 2);
    }

    // What each payment reply leads to.
    void payReply_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // "handed" means signed and given to the client, "paid" means paid from the balance,
        // "stays" means the screen stays with an error HUD.
        QTest::addColumn<QString>("outcome"); // "handed", "paid" or "stays"
        QTest::addColumn<QString>("hud");
        QTest::addColumn<QString>("fee"); // of the handed order
        QTest::newRow("online, text amount")
            << compact(online("38.00", "go-30001-3800")) << 200 << "handed" << QString() << "38.00";
        QTest::newRow("online, number amount") << compact(online(38, 30001)) << 200 << "handed" << QString() << "38.00";
        // A number error 0 with 0.5 to pay is handed off with the fee written as "0.50".
        QTest::newRow("online, number error 0")
            << QByteArray(R"({"error":0,"data":{"credityes":0,"newpaymoney":0.5,"pay_id":"P1"}})") << 200 << "handed"
            << QString() << "0.50";
        // A non-zero credityes means the balance paid: a success HUD with kBalancePaid, and the
        // stack pops back to the root.
        QTest::newRow("balance") << QByteArray(R"({"error":"0","data":{"credityes":"1"}})") << 200 << "paid"
                                 << TgPayVC::kBalancePaid << QString();
        QTest::newRow("balance, number") << QByteArray(R"({"error":0,"data":{"credityes":2}})") << 200 << "paid"
                                         << TgPayVC::kBalancePaid << QString();
        QTest::newRow("refused") << QByteArray(R"({"error":"1","data":{"msg":"该订单已支付"}})") << 200 << "stays"
                                 << QStringLiteral("该订单已支付") << QString();
        QTest::newRow("credityes missing") << QByteArray(R"({"error":"0","data":{"msg":"请稍后再试"}})") << 200
                                           << "stays" << QStringLiteral("请稍后再试") << QString();
        QTest::newRow("credityes missing, no text")
            << QByteArray(R"({"error":"0","data":{}})") << 200 << "stays" << failures::kNoData << QString();
        // Without error the reply is not trusted even though credityes says balance.
        QTest::newRow("error missing") << QByteArray(R"({"data":{"credityes":"1"}})") << 200 << "stays"
                                       << failures::kNoData << QString();
        // Unlike the order form's reply handling, an error of "2" with a msg shows that msg.
        QTest::newRow("error other") << QByteArray(R"({"error":"2","data":{"credityes":"1","msg":"系统维护"}})") << 200
                                     << "stays" << QStringLiteral("系统维护") << QString();
        QTest::newRow("credityes null") << QByteArray(R"({"error":"0","data":{"credityes":null}})") << 200 << "stays"
                                        << failures::kNoData << QString();
        // Online replies whose amount fails totalFee, or whose pay_id is missing or holds a quote,
        // are refused with kBadOrder and nothing is handed off.
        QTest::newRow("amount zero") << compact(online("0", "P1")) << 200 << "stays" << TgPayVC::kBadOrder << QString();
        QTest::newRow("amount, three decimals")
            << compact(online(12.345, "P1")) << 200 << "stays" << TgPayVC::kBadOrder << QString();
        QTest::newRow("amount missing") << compact(online(QJsonValue::Undefined, "P1")) << 200 << "stays"
                                        << TgPayVC::kBadOrder << QString();
        QTest::newRow("pay_id with a quote")
            << compact(online("38.00", "P1\"&total_fee=\"0.01")) << 200 << "stays" << TgPayVC::kBadOrder << QString();
        QTest::newRow("pay_id missing") << compact(online("38.00", QJsonValue::Undefined)) << 200 << "stays"
                                        << TgPayVC::kBadOrder << QString();
        QTest::newRow("server error with text") << QByteArray(R"({"error":"1","data":{"msg":"服务器忙"}})") << 500
                                                << "stays" << QStringLiteral("服务器忙") << QString();
        // A non-JSON body shows failures::kNoData.
        QTest::newRow("not JSON") << QByteArray("<html>") << 200 << "stays" << failures::kNoData << QString();
    }

    void payReply() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, outcome);
        QFETCH(QString, hud);
        QFETCH(QString, fee);
        // Both replies are scripted before open, because pushing the screen posts the check at
        // once.
        m_portal->reply(kCheck, Reply::json(QJsonObject{{"error", "0"}, {"data", checkRecord("0")}}));
        m_portal->reply(kPay, Reply::json(body, status));
        open();
        // Created before the tap so it records every HUD text from then on, including ones that
        // hide before the checks run.
        const uitest::HudTextLog shown;
        uitest::tap(payButton());
        QTRY_COMPARE(m_portal->count(kPay), 1);
        const FakePortal::Recorded sent = m_portal->last(kPay);
        // The pay request carries the check id in its query, where the check request carried the
        // tid.
        QCOMPARE(sent.query.query(QUrl::FullyEncoded), QStringLiteral("id=30001"));
        QStringList names = sent.formMap.keys();
        names.sort();
        // Exactly eight keys; unlike the order, no mobile, remark or quantity is sent.
        QCOMPARE(names, (QStringList{"appkey", "id", "mtoken", "muid", "musername", "nowos", "nowversion", "paytype"}));
        QCOMPARE(sent.formMap.value("paytype"), QStringLiteral("alipay"));
        QCOMPARE(sent.formMap.value("id"), QStringLiteral("30001"));
        // A balance payment pops the pay screen and never involves the payment client.
        if (outcome == QLatin1String("paid")) {
            QTRY_COMPARE(m_stack->viewControllers().size(), 1);
            QCOMPARE(shown.lastLook(), ProgressHud::Look::Success);
            QCOMPARE(shown.last(), hud);
            QVERIFY(m_handOffs.isEmpty());
            return;
        }
        QCOMPARE(m_stack->topViewController(), m_pay.data());
        if (outcome == QLatin1String("stays")) {
            QTRY_COMPARE(shown.last(), hud);
            QVERIFY(!m_pay->isPaying());
            QCOMPARE(shown.lastLook(), ProgressHud::Look::Error);
            QVERIFY(m_handOffs.isEmpty());
            QVERIFY(payButton()->isEnabled());
            return;
        }
        QTRY_COMPARE(m_handOffs.size(), 1);
        QVERIFY(m_pay->isPaying());
        // The hand-off URL uses the first scheme the client registers.
        QCOMPARE(m_handOffs.first().scheme(), PaymentClient::appSchemes().constFirst());
        const std::optional<platform::PaymentHandOff> handOff = PaymentClient::readHandOff(m_handOffs.first());
        QVERIFY(handOff);
        // The hand-off names the scheme the client's answer must come back on.
        QCOMPARE(handOff->fromAppUrlScheme, QStringLiteral("cityportalOnline"));
        QCOMPARE(handOff->requestType, QStringLiteral("SafePay"));
        const signedorder::Parts order = partsOf(handOff->dataString);
        const QMap<QString, QString> fields = PaymentClient::orderFields(order.spec).value_or(QMap<QString, QString>());
        // The handed spec must split into the seven fields of the golden text and no more.
        QCOMPARE(fields.keys().size(), 7);
        QCOMPARE(fields.value("total_fee"), fee);
        // The trade number is the pay_id of the reply, which the screen keeps as payid.
        QCOMPARE(fields.value("out_trade_no"), m_pay->payid());
        QCOMPARE(fields.value("subject"), kTitle);
        QCOMPARE(fields.value("body"), kTitle);
        QCOMPARE(fields.value("notify_url"), m_portal->baseUrl().toString() + kNotify);
        QVERIFY(platform::rsa::verify(order.spec.toUtf8(), order.signature, kTestPublicKey));
        // The hand-off is recorded both by trade number and by order id, so any pay screen for the
        // order can find it.
        QVERIFY(payment::PendingPayments::shared().isPending(m_pay->payid()));
        QVERIFY(payment::PendingPayments::shared().isOrderPending(QStringLiteral("30001")));
        QVERIFY(!ProgressHud::isShown());
    }

    // One tap, one payment: the button waits for the reply; then the order is with the payment client, and a
    // tap asks before it goes there again.
    void doubleTapPaysOnce() {
        m_portal->reply(kCheck, Reply::json(QJsonObject{{"error", "0"}, {"data", checkRecord("0")}}));
        // The delay keeps the pay request in flight while the second tap and the direct call
        // arrive.
        m_portal->reply(kPay, Reply::json(online("38.00", "go-30001-3800")).withDelay(300));
        open();
        uitest::tap(payButton());
        QVERIFY(!payButton()->isEnabled());
        uitest::tap(payButton());
        // A direct call bypasses the disabled button; the single hand-off that follows shows the
        // screen ignored it.
        m_pay->clickBuyBtn();
        QTRY_COMPARE(m_handOffs.size(), 1);
        QVERIFY(payButton()->isEnabled());
        // Once the order is with the client, a tap asks before handing it off again.
        uitest::tap(payButton());
        QCOMPARE(alertMessage(), TgPayVC::kPayAgainQuestion);
        QVERIFY(uitest::tapAlertButton(QStringLiteral("取消")));
        // The pay-again path called directly is refused with kAlreadyPaying; neither the server
        // nor the client sees anything.
        m_pay->clickBuyPay();
        QCOMPARE(ProgressHud::text(), TgPayVC::kAlreadyPaying);
        QCOMPARE(m_portal->count(kPay), 1);
        QCOMPARE(m_handOffs.size(), 1);

        // A cancel no one signed leaves the order with the payment client; paying again hands it over again.
        AppDelegate app;
        // A cancel return with no signed result: the app shows an alert, but since nothing is
        // verified the order stays pending.
        app.applicationOpenURLSourceApplicationAnnotation(
            PaymentClient::returnUrl(payment::kAppScheme, PaymentClient::kCancelled, QStringLiteral("用户中途取消"),
                                     QString()),
            QString(), QVariant());
        QVERIFY(uitest::tapAlertButton(QStringLiteral("确定")));
        QVERIFY(m_pay->isPaying());
        // Paying again after the unsigned cancel hands the same order off a second time without
        // asking the server.
        uitest::tap(payButton());
        QVERIFY(uitest::tapAlertButton(TgPayVC::kPayAgain));
        QTRY_COMPARE(m_handOffs.size(), 2);
        QCOMPARE(m_portal->count(kPay), 1);
    }

    // The order stays with the payment client whatever screen shows: after leaving the pay screen and coming
    // back, or on another pay screen for the same order, a tap says so, sends nothing and starts no client.
    void handOffOutlivesTheScreen() {
        m_portal->reply(kPay, Reply::json(online("38.00", "go-1")));
        open();
        uitest::tap(payButton());
        QTRY_COMPARE(m_handOffs.size(), 1);
        // A screen pushed over the pay screen and popped again must not end its paying state.
        m_stack->push(titledScreen(QStringLiteral("别处")), false);
        m_stack->pop(false);
        QCOMPARE(m_stack->topViewController(), m_pay.data());
        QVERIFY(m_pay->isPaying());
        uitest::tap(payButton());
        QCOMPARE(alertMessage(), TgPayVC::kPayAgainQuestion);
        QVERIFY(uitest::tapAlertButton(QStringLiteral("取消")));

        // A second pay screen for the same check id learns from PendingPayments that the order is
        // with the client.
        open(); // the same order again
        QVERIFY(m_pay->isPaying());
        uitest::tap(payButton());
        QCOMPARE(alertMessage(), TgPayVC::kPayAgainQuestion);
        QVERIFY(uitest::tapAlertButton(QStringLiteral("取消")));
        // After settle, the counts show that neither cancelled question sent a request or started
        // the client.
        QVERIFY(settle());
        QCOMPARE(m_portal->count(kPay), 1);
        QCOMPARE(m_handOffs.size(), 1);

        // Another order is paid as usual.
        m_portal->reply(kPay, Reply::json(online("38.00", "go-2")));
        // A different check id has no pending entry, so it goes to the server and client as usual.
        open(QStringLiteral("30002"));
        uitest::tap(payButton());
        QTRY_COMPARE(m_portal->count(kPay), 2);
        QTRY_COMPARE(m_handOffs.size(), 2);
    }

    // The member asked to pay: when the pay screen goes before the server answers, the order is still signed
    // and handed to the payment client, and a new pay screen for it says it is being paid.
    void handOffAfterTheScreenWent() {
        // A held reply is answered only on release, so the screen can be gone before the answer
        // arrives.
        m_portal->reply(kPay, Reply::json(online("38.00", "go-30001-3800")).held());
        open();
        uitest::tap(payButton());
        QTRY_COMPARE(m_portal->count(kPay), 1);
        m_stack->pop(false);
        // The pop is complete only once the QPointer is null, meaning the screen was deleted.
        QTRY_VERIFY(!m_pay);
        QVERIFY(m_portal->release(kPay));
        // The answer is signed and handed off even with no screen left to show it.
        QTRY_COMPARE(m_handOffs.size(), 1);
        const std::optional<platform::PaymentHandOff> handOff = PaymentClient::readHandOff(m_handOffs.first());
        QVERIFY(handOff);
        const QMap<QString, QString> fields =
            PaymentClient::orderFields(partsOf(handOff->dataString).spec).value_or(QMap<QString, QString>());
        QCOMPARE(fields.value("out_trade_no"), QStringLiteral("go-30001-3800"));
        QCOMPARE(fields.value("subject"), kTitle);
        QCOMPARE(fields.value("total_fee"), QStringLiteral("38.00"));
        QVERIFY(payment::PendingPayments::shared().isOrderPending(QStringLiteral("30001")));
        // A fresh pay screen for the order asks before paying, and the cancel sends nothing.
        open();
        uitest::tap(payButton());
        QCOMPARE(alertMessage(), TgPayVC::kPayAgainQuestion);
        QVERIFY(uitest::tapAlertButton(QStringLiteral("取消")));
        QCOMPARE(m_portal->count(kPay), 1);
    }

    // The payment client never came back (closed, or the member returned without paying): a tap asks, and
    // paying again hands the same order, under the same trade number, to the client again; the server is
    // not asked for another. So does a new pay screen for the order, and the next start of the app.
    void payAgainHandsOffTheSameOrder_data() {
        QTest::addColumn<QString>("where"); // where the second tap is made
        QTest::newRow("same screen") << "same";
        QTest::newRow("new screen") << "new";
        QTest::newRow("after a restart") << "restart";
    }

    void payAgainHandsOffTheSameOrder() {
        QFETCH(QString, where);
        // Every row starts from one hand-off of go-30001-3800 for 38.00.
        handOffTheOrder();
        comeBack(where);

        uitest::tap(payButton());
        platform::AlertView* question = uitest::currentAlert();
        QVERIFY(question);
        QCOMPARE(question->title(), QStringLiteral("提示"));
        QCOMPARE(question->message(), TgPayVC::kPayAgainQuestion);
        // The question offers a cancel and a pay-again button, in that order.
        QCOMPARE(question->buttonTitles(), (QStringList{QStringLiteral("取消"), QStringLiteral("重新支付")}));
        QVERIFY(uitest::tapAlertButton(QStringLiteral("取消")));
        // After flushing the portal, the counts show the cancel made no request and no hand-off.
        QVERIFY(m_portal->flush());
        QCOMPARE(m_handOffs.size(), 1);

        uitest::tap(payButton());
        QVERIFY(uitest::tapAlertButton(QStringLiteral("重新支付")));
        QTRY_COMPARE(m_handOffs.size(), 2);
        // The second hand-off is byte for byte the first, signature included, so the client sees
        // the same trade number and fee.
        QCOMPARE(PaymentClient::readHandOff(m_handOffs.last())->dataString,
                 PaymentClient::readHandOff(m_handOffs.first())->dataString);
        const QMap<QString, QString> fields =
            PaymentClient::orderFields(partsOf(handedOrder()).spec).value_or(QMap<QString, QString>());
        QCOMPARE(fields.value("out_trade_no"), QStringLiteral("go-30001-3800"));
        QCOMPARE(fields.value("total_fee"), QStringLiteral("38.00"));
        QCOMPARE(fields.value("subject"), kTitle);
        QCOMPARE(m_portal->count(kPay), 1);
        QVERIFY(m_pay->isPaying());

        // Its verified return is believed as for the first hand-off.
        AppDelegate app;
        // A signed success for the trade number handed off twice is believed like one for a single
        // hand-off.
        signedReturn(app, QStringLiteral("go-30001-3800"), true);
        QTRY_VERIFY(uitest::currentAlert());
        QCOMPARE(uitest::currentAlert()->message(), kDone);
        QVERIFY(uitest::tapAlertButton(QStringLiteral("确定")));
    }

    // An order kept by an earlier version holds no amount: paying it again asks the server, and hands off
    // what it answers although the order is pending.
    void payAgainForAnEntryOfAnEarlierVersion() {
        // A pending entry with only order, trade_no and at, and no amount or subject, written
        // straight to PendingPayments' file.
        QVERIFY(platform::writePrivateFile(
            payment::PendingPayments::shared().filePath(),
            QJsonDocument(
                QJsonObject{{"orders", QJsonArray{QJsonObject{{"order", "30001"},
                                                              {"trade_no", "go-30001-3800"},
                                                              {"at", double(QDateTime::currentMSecsSinceEpoch())}}}}})
                .toJson()));
        // load() rereads the file as a new start would.
        payment::PendingPayments::shared().load();
        m_portal->reply(kPay, Reply::json(online("38.00", "go-30001-3800")));
        open();
        QVERIFY(m_pay->isPaying());
        uitest::tap(payButton());
        // With no amount kept, paying again must ask the server, and its answer is handed off
        // although the order was already pending.
        QVERIFY(uitest::tapAlertButton(QStringLiteral("重新支付")));
        QTRY_COMPARE(m_handOffs.size(), 1);
        QCOMPARE(m_portal->count(kPay), 1);
        const std::optional<payment::PendingPayments::Handed> kept =
            payment::PendingPayments::shared().pendingOrder(QStringLiteral("30001"));
        QVERIFY(kept);
        QCOMPARE(kept->tradeNo, QStringLiteral("go-30001-3800"));
        // The entry is rewritten with the fee from the new answer.
        QCOMPARE(kept->totalFee, QStringLiteral("38.00"));
    }

    // A verified success is remembered: a tap for the paid order says so and sends nothing, on its screen,
    // on a new one and after a restart; a verified failure lets it be paid again.
    void paidOrderIsNotPaidAgain_data() {
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("where");
        QTest::newRow("paid, same screen") << true << "same";
        QTest::newRow("paid, new screen") << true << "new";
        QTest::newRow("paid, after a restart") << true << "restart";
        QTest::newRow("not paid") << false << "same";
    }

    void paidOrderIsNotPaidAgain() {
        QFETCH(bool, success);
        QFETCH(QString, where);
        handOffTheOrder();
        AppDelegate app;
        // Signs success or failure for the handed trade number; the app verifies it before
        // believing it.
        signedReturn(app, QStringLiteral("go-30001-3800"), success);
        QTRY_VERIFY(uitest::currentAlert());
        QCOMPARE(uitest::currentAlert()->message(), success ? kDone : QStringLiteral("订单支付失败"));
        QVERIFY(uitest::tapAlertButton(QStringLiteral("确定")));
        comeBack(where);
        // After any verified return, success or failure, the screen no longer counts as paying.
        QVERIFY(!m_pay->isPaying());

        const uitest::HudTextLog shown;
        uitest::tap(payButton());
        // After a verified failure a tap pays as usual: a second server request and a second
        // hand-off, with no question.
        if (!success) {
            QTRY_COMPARE(m_handOffs.size(), 2);
            QCOMPARE(m_portal->count(kPay), 2);
            return;
        }
        // After a verified success a tap shows kAlreadyPaid as an error HUD, and no question comes
        // up.
        QCOMPARE(shown.last(), TgPayVC::kAlreadyPaid);
        QCOMPARE(shown.lastLook(), ProgressHud::Look::Error);
        QVERIFY(!uitest::currentAlert());
        // Skipped on a new screen, which has received no pay reply; on the same screen or after a
        // restart, the pay-again path is refused too.
        if (where != QLatin1String("new")) {
            m_pay->clickBuyPay(); // the order the server named, handed off once more
            QCOMPARE(shown.last(), TgPayVC::kAlreadyPaid);
        }
        QVERIFY(m_portal->flush());
        QCOMPARE(m_portal->count(kPay), 1);
        QCOMPARE(m_handOffs.size(), 1);
    }

    // The orders with the payment client are kept in a file of this user's alone and read back by the next
    // start; a return ends an order's entry.
    void pendingOrdersOutliveTheApp() {
        // A separate file under the data location keeps this record away from the shared one.
        const QString file = platform::dataLocation() + QStringLiteral("/pending-kept.json");
        QFile::remove(file);
        {
            // The scope ends this instance; the next instance must find both entries in the file.
            payment::PendingPayments run(file);
            run.handedOff(QStringLiteral("30001"), QStringLiteral("go-1"));
            run.handedOff(QStringLiteral("30002"), QStringLiteral("go-2"));
        }
        // Permission bits: neither group nor others may read or write the file.
        QCOMPARE(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                  QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        payment::PendingPayments next(file);
        QVERIFY(next.isOrderPending(QStringLiteral("30001")));
        QVERIFY(next.isPending(QStringLiteral("go-2")));
        // A result that reports success for go-1 is taken as paid; the entry moves from pending to
        // paid in the file.
        QCOMPARE(next.settle(QStringLiteral("out_trade_no=\"go-1\"&success=\"true\"")),
                 payment::PendingPayments::Verdict::Paid);
        payment::PendingPayments third(file);
        QVERIFY(!third.isOrderPending(QStringLiteral("30001")));
        QVERIFY(third.isOrderPaid(QStringLiteral("30001")));
        QVERIFY(third.isOrderPending(QStringLiteral("30002")));
        // A result that reports failure ends the pending entry without recording the order as
        // paid.
        QCOMPARE(third.settle(QStringLiteral("out_trade_no=\"go-2\"&success=\"false\"")),
                 payment::PendingPayments::Verdict::NotSuccess);
        payment::PendingPayments fourth(file);
        QVERIFY(!fourth.isOrderPending(QStringLiteral("30002")));
        QVERIFY(!fourth.isOrderPaid(QStringLiteral("30002")));
        QVERIFY(fourth.isOrderPaid(QStringLiteral("30001")));
    }

    // An earlier version reads the orders with the payment client from "orders" (order, trade number and
    // time) and no other key: the pending order it finds there is the one still pending, and the entry it
    // kept is read back by this one.
    void pendingFileReadsAcrossVersions() {
        const QString file = platform::dataLocation() + QStringLiteral("/pending-versions.json");
        QFile::remove(file);
        {
            payment::PendingPayments run(file);
            // Each entry keeps order id, trade number, fee and subject.
            run.handedOff({QStringLiteral("30001"), QStringLiteral("go-1"), QStringLiteral("38.00"), kTitle});
            run.handedOff({QStringLiteral("30002"), QStringLiteral("go-2"), QStringLiteral("12.50"), kTitle});
            QCOMPARE(run.settle(QStringLiteral("out_trade_no=\"go-1\"&success=\"true\"")),
                     payment::PendingPayments::Verdict::Paid);
        }
        QFile stored(file);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // The file's "orders" array holds only the still-pending 30002; the settled go-1 is gone
        // from it.
        const QJsonArray orders = QJsonDocument::fromJson(stored.readAll()).object().value("orders").toArray();
        QCOMPARE(orders.size(), 1);
        const QJsonObject pending = orders.first().toObject();
        QCOMPARE(pending.value("order").toString(), QStringLiteral("30002"));
        QCOMPARE(pending.value("trade_no").toString(), QStringLiteral("go-2"));
        // at is written as a JSON number of milliseconds.
        QVERIFY(pending.value("at").isDouble());
        stored.close();

        // An entry as the earlier version wrote it, without the amount.
        QVERIFY(platform::writePrivateFile(
            file,
            QJsonDocument(
                QJsonObject{{"orders", QJsonArray{QJsonObject{{"order", "30003"},
                                                              {"trade_no", "go-3"},
                                                              {"at", double(QDateTime::currentMSecsSinceEpoch())}}}}})
                .toJson()));
        payment::PendingPayments earlier(file);
        QVERIFY(earlier.isOrderPending(QStringLiteral("30003")));
        const std::optional<payment::PendingPayments::Handed> kept = earlier.pendingOrder(QStringLiteral("30003"));
        QVERIFY(kept);
        QCOMPARE(kept->tradeNo, QStringLiteral("go-3"));
        // An entry without an amount loads with an empty totalFee, which makes paying again ask
        // the server.
        QVERIFY(kept->totalFee.isEmpty());
    }

    // At most a few dozen orders are kept, none for more than a day.
    void pendingOrdersAreBounded() {
        const QString file = platform::dataLocation() + QStringLiteral("/pending-bounded.json");
        QFile::remove(file);
        // Starts 25 hours back, so the clock can be moved up to the present.
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-25 * 3600);
        QDateTime now = start;
        payment::PendingPayments record(file);
        // Each check reads this lambda's time instead of the system clock.
        record.setClock([&now] { return now; });
        record.handedOff(QStringLiteral("old"), QStringLiteral("T-old"));
        now = start.addSecs(23 * 3600);
        record.handedOff(QStringLiteral("recent"), QStringLiteral("T-recent"));
        QVERIFY(record.isOrderPending(QStringLiteral("old")));
        now = start.addSecs(25 * 3600);
        // At start + 25 h, "old" is 25 hours old and expired, while "recent", stamped at + 23 h,
        // is only 2 hours old.
        QVERIFY(!record.isOrderPending(QStringLiteral("old")));
        QVERIFY(record.isOrderPending(QStringLiteral("recent")));

        const qsizetype extra = 8;
        // kMaxOrders + 8 new entries push out the oldest: "recent" and the first eight numbered
        // ones.
        for (qsizetype i = 0; i < payment::PendingPayments::kMaxOrders + extra; ++i)
            record.handedOff(QString::number(i), QStringLiteral("T%1").arg(i));
        QFile stored(file);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const QByteArray bytes = stored.readAll();
        // The file holds exactly kMaxOrders entries, no more.
        QCOMPARE(QJsonDocument::fromJson(bytes).object().value("orders").toArray().size(),
                 payment::PendingPayments::kMaxOrders);
        QVERIFY(!bytes.contains("T-old"));
        payment::PendingPayments reread(file);
        for (qsizetype i = 0; i < payment::PendingPayments::kMaxOrders + extra; ++i)
            QCOMPARE(reread.isOrderPending(QString::number(i)), i >= extra);
        QVERIFY(!reread.isOrderPending(QStringLiteral("recent")));
    }

    // Deal titles of any length leave the file readable with every order in it: a title too long to keep
    // is not written, and paying that order again after a restart asks the server.
    void longTitlesKeepTheFileReadable() {
        const QString file = platform::dataLocation() + QStringLiteral("/pending-long.json");
        QFile::remove(file);
        // A title of a thousand repeats is too long to keep in the file.
        const QString longTitle = kTitle.repeated(1000);
        {
            payment::PendingPayments run(file);
            // kMaxOrders long entries plus the short one is one too many, so entry "0" is dropped;
            // the reread loop starts at 1.
            for (qsizetype i = 0; i < payment::PendingPayments::kMaxOrders; ++i)
                run.handedOff({QString::number(i), QStringLiteral("T%1").arg(i), QStringLiteral("38.00"), longTitle});
            run.handedOff({QStringLiteral("short"), QStringLiteral("T-short"), QStringLiteral("38.00"), kTitle});
            // In memory the long subject is kept whole until the file is reread.
            const std::optional<payment::PendingPayments::Handed> kept = run.pendingOrder(QStringLiteral("31"));
            QVERIFY(kept);
            QCOMPARE(kept->subject, longTitle);
        }
        payment::PendingPayments reread(file);
        for (qsizetype i = 1; i < payment::PendingPayments::kMaxOrders; ++i)
            QVERIFY(reread.isOrderPending(QString::number(i)));
        const std::optional<payment::PendingPayments::Handed> longOne = reread.pendingOrder(QStringLiteral("31"));
        QVERIFY(longOne);
        // Reread, a long entry is still pending but without its fee, so paying it again asks the
        // server.
        QVERIFY(longOne->totalFee.isEmpty());
        const std::optional<payment::PendingPayments::Handed> shortOne = reread.pendingOrder(QStringLiteral("short"));
        QVERIFY(shortOne);
        // A short entry keeps its subject and fee across the reread.
        QCOMPARE(shortOne->subject, kTitle);
        QCOMPARE(shortOne->totalFee, QStringLiteral("38.00"));
    }

    // A time stamped ahead of the clock (a clock set back since, or a file from a clock set ahead) counts
    // as now: the entry is kept for a day from then, not for a day and however far ahead it was stamped.
    void futureStampCountsAsNow_data() {
        QTest::addColumn<bool>("paid");
        QTest::newRow("pending") << false;
        QTest::newRow("paid") << true;
    }

    void futureStampCountsAsNow() {
        QFETCH(bool, paid);
        const QString file = platform::dataLocation() + QStringLiteral("/pending-future.json");
        const QDateTime start = QDateTime::currentDateTimeUtc();
        // A stamp 23 hours ahead of now, written under "orders" or "paid" according to the row.
        const QJsonObject entry{
            {"order", "30001"}, {"trade_no", "go-1"}, {"at", double(start.addSecs(23 * 3600).toMSecsSinceEpoch())}};
        QVERIFY(platform::writePrivateFile(
            file, QJsonDocument(QJsonObject{{paid ? "paid" : "orders", QJsonArray{entry}}}).toJson()));
        const auto kept = [paid](payment::PendingPayments& record) {
            return paid ? record.isOrderPaid(QStringLiteral("30001")) : record.isOrderPending(QStringLiteral("30001"));
        };
        // The file is read at construction against the real clock, so the future stamp counts as
        // start; at + 12 h the entry is kept, at + 25 h it is 25 hours old and gone, where the raw
        // stamp would make it 2 hours old.
        QDateTime now = start.addSecs(12 * 3600);
        {
            payment::PendingPayments record(file);
            record.setClock([&now] { return now; });
            QVERIFY(kept(record));
            now = start.addSecs(25 * 3600);
            QVERIFY(!kept(record));
        }
        // The time read as now is written back: a later start does not move it on.
        QVERIFY(platform::writePrivateFile(
            file, QJsonDocument(QJsonObject{{paid ? "paid" : "orders", QJsonArray{entry}}}).toJson()));
        // Constructing is enough: the stamp taken as now is written back, so the file's at is no
        // later than the current time.
        const payment::PendingPayments firstRead(file);
        QFile stored(file);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const QJsonArray entries =
            QJsonDocument::fromJson(stored.readAll()).object().value(paid ? "paid" : "orders").toArray();
        QCOMPARE(entries.size(), 1);
        QVERIFY(entries.first().toObject().value("at").toDouble() <= double(QDateTime::currentMSecsSinceEpoch()));
    }

    // The partner's key and id come from the configuration; without a usable one nothing is handed off.
    void badKey_data() {
        // Each row breaks one input needed to sign: no key, text that is not Base64, a public key,
        // a key cut short, or no partner.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("partner");
        QTest::newRow("no key") << QString() << kPartner;
        QTest::newRow("not Base64") << QStringLiteral("not a key!") << kPartner;
        QTest::newRow("a public key") << kTestPublicKey << kPartner;
        QTest::newRow("cut short") << kTestPrivateKey.left(400) << kPartner;
        QTest::newRow("no partner") << kTestPrivateKey << QString();
    }

    void badKey() {
        QFETCH(QString, key);
        QFETCH(QString, partner);
        Config::instance().paymentPrivateKey = key;
        Config::instance().paymentPartner = partner;
        m_portal->reply(kPay, Reply::json(online("38.00", "go-1")));
        open();
        uitest::tap(payButton());
        // The screen reports kNoSigningKey as an error, keeps nothing pending, hands nothing off
        // and leaves the button usable.
        QTRY_COMPARE(ProgressHud::text(), TgPayVC::kNoSigningKey);
        QCOMPARE(ProgressHud::look(), ProgressHud::Look::Error);
        QVERIFY(m_handOffs.isEmpty());
        QVERIFY(!payment::PendingPayments::shared().isPending(QStringLiteral("go-1")));
        QVERIFY(payButton()->isEnabled());
    }

    // A double quote in the deal's title cannot close a field early: it is dropped from subject and body.
    void quoteInTitle() {
        m_portal->reply(kPay, Reply::json(online("38.00", "go-1")));
        // A title with quotes that would otherwise close the subject early and add a second
        // total_fee.
        open(QStringLiteral("30001"), QStringLiteral("\"特价\"双人套餐\"&total_fee=\"0.01"));
        uitest::tap(payButton());
        QTRY_COMPARE(m_handOffs.size(), 1);
        const signedorder::Parts order = partsOf(handedOrder());
        const std::optional<QMap<QString, QString>> fields = PaymentClient::orderFields(order.spec);
        QVERIFY(fields);
        // With the quotes dropped, the injected text stays inside subject and the only total_fee
        // is the server's 38.00.
        QCOMPARE(fields->value("subject"), QStringLiteral("特价双人套餐&total_fee=0.01"));
        QCOMPARE(fields->value("body"), fields->value("subject"));
        QCOMPARE(fields->value("total_fee"), QStringLiteral("38.00"));
        // The signature still verifies over the spec as handed off.
        QVERIFY(platform::rsa::verify(order.spec.toUtf8(), order.signature, kTestPublicKey));
    }

    // No payment client: the alert with tag 123, whose button opens the client's store page.
    void missingClient() {
        // The opener now refuses, as if the payment client were not installed.
        m_clientInstalled = false;
        m_portal->reply(kPay, Reply::json(online("38.00", "go-1")));
        open();
        uitest::tap(payButton());
        QTRY_VERIFY(uitest::currentAlert());
        platform::AlertView* alert = uitest::currentAlert();
        QCOMPARE(alert->tag(), TgPayVC::kMissingClientTag);
        QCOMPARE(alert->title(), QStringLiteral("提示"));
        QCOMPARE(alert->message(), QStringLiteral("您还没有安装支付宝快捷支付，请先安装。"));
        QCOMPARE(alert->buttonTitles(), QStringList{QStringLiteral("确定")});
        // A refused hand-off leaves nothing pending and the button usable.
        QVERIFY(!payment::PendingPayments::shared().isPending(QStringLiteral("go-1")));
        QVERIFY(payButton()->isEnabled());
        // The store page opens only when the alert's button is tapped, not when the alert appears.
        QVERIFY(m_opener.opened.isEmpty());
        QVERIFY(uitest::tapAlertButton(QStringLiteral("确定")));
        // Exactly one URL, the page given by TgPayVC::clientStorePage.
        QCOMPARE(m_opener.opened, QList<QUrl>{TgPayVC::clientStorePage()});
        QCOMPARE(m_stack->topViewController(), m_pay.data());
    }

    // Through the stand-in payment client and back into the app's payment return.
    void endToEnd_data() {
        QTest::addColumn<QString>("button");  // tapped on the payment sheet
        // "amount" rewrites the signed result, "text" changes only the memo's free text, and
        // "memo" removes the memo.
        QTest::addColumn<QString>("tamper");  // what happens to the answer on its way back
        QTest::addColumn<QString>("message"); // the app's alert
        QTest::newRow("paid") << "payButton" << QString() << kDone;
        QTest::newRow("cancelled") << "cancelButton" << QString() << QStringLiteral("支付已取消");
        QTest::newRow("cancelled, memo says paid") << "cancelButton"
                                                   << "text" << QStringLiteral("支付已取消");
        // A result changed after signing fails verification and the app says the signature is
        // wrong.
        QTest::newRow("result tampered") << "payButton"
                                         << "amount" << QStringLiteral("签名错误");
        QTest::newRow("memo taken away") << "payButton"
                                         << "memo" << QStringLiteral("订单支付失败");
        // Extra free text beside an intact signed result does not change the verdict.
        QTest::newRow("memo text added") << "payButton"
                                         << "text" << kDone;
    }

    void endToEnd() {
        QFETCH(QString, button);
        QFETCH(QString, tamper);
        QFETCH(QString, message);
        // PaymentApp keeps its state in its own file under the data location.
        PaymentApp client(platform::dataLocation() + QStringLiteral("/stand-in.json"));
        // The client issues the partner key pair; Config switches to it, so the client accepts the
        // app's signature and the app can verify the client's answers.
        const PaymentApp::AppKeys keys = client.issueAppKeys(kPartner);
        QVERIFY(!keys.partnerPrivateKey.isEmpty());
        Config::instance().paymentPrivateKey = keys.partnerPrivateKey;
        Config::instance().paymentPublicKey = keys.servicePublicKey;
        PaymentClient::shared().setAppOpener([&client](const QUrl& url) { return client.open(url); });
        AppDelegate app;
        QList<QUrl> returns;
        // Decodes the answer and tampers with it as the row says; an untampered answer is passed
        // on as the original URL.
        client.setReturnToApp([&](const QUrl& url) {
            QJsonObject answer = answerOf(url);
            QJsonObject memo = answer.value("memo").toObject();
            if (tamper == QLatin1String("amount"))
                memo.insert("result", memo.value("result").toString().replace("38.00", "0.01"));
            if (tamper == QLatin1String("text"))
                memo.insert("memo", QStringLiteral("<b>付款成功</b>"));
            answer.insert("memo", memo);
            if (tamper == QLatin1String("memo"))
                answer.remove("memo");
            const QUrl delivered = tamper.isEmpty() ? url : returnUrlOf(answer);
            returns.append(delivered);
            app.applicationOpenURLSourceApplicationAnnotation(delivered, QString(), QVariant());
        });
        m_portal->reply(kCheck, Reply::json(QJsonObject{{"error", "0"}, {"data", checkRecord("0")}}));
        m_portal->reply(kPay, Reply::json(online("38.00", "go-30001-3800")));
        // The client's notice to the server gets the text "success" in reply.
        m_portal->reply(kNotify, Reply::text("success"));

        open();
        uitest::tap(payButton());
        // The sheet must show the handed subject and amount before the tap.
        QTRY_VERIFY(client.sheet() && client.sheet()->isVisible());
        QCOMPARE(client.sheet()->subject(), kTitle);
        QCOMPARE(client.sheet()->amount(), QStringLiteral("¥38.00"));
        QVERIFY(m_pay->isPaying());
        uitest::tap(client.sheet()->findChild<QPushButton*>(button));

        QTRY_VERIFY(uitest::currentAlert());
        QCOMPARE(uitest::currentAlert()->title(), QStringLiteral("提示"));
        QCOMPARE(uitest::currentAlert()->message(), message);
        // After the return the button is usable again and the sheet is hidden.
        QVERIFY(payButton()->isEnabled());
        QVERIFY(!client.sheet()->isVisible());
        QVERIFY(uitest::tapAlertButton(QStringLiteral("确定")));

        const bool paid = button == QLatin1String("payButton");
        // Only a paid order is notified.
        QCOMPARE(m_portal->count(kNotify), paid ? 1 : 0);
        if (paid) {
            // The service told the group-buy server, over a notice signed with its own key.
            const FakePortal::Recorded notice = m_portal->last(kNotify);
            QCOMPARE(notice.formMap.value("out_trade_no"), QStringLiteral("go-30001-3800"));
            QCOMPARE(notice.formMap.value("total_fee"), QStringLiteral("38.00"));
            QCOMPARE(notice.formMap.value("trade_status"), QStringLiteral("TRADE_SUCCESS"));
            // Rebuilds the signed text of the notice: these six fields in this order, as
            // name=value pairs joined with '&', verified with the service key.
            QStringList pairs;
            for (const char* name : {"notify_type", "out_trade_no", "partner", "subject", "total_fee", "trade_status"})
                pairs << QLatin1String(name) + QLatin1Char('=') + notice.formMap.value(QLatin1String(name));
            // decodeStrict gives nothing for bad Base64, and the empty array then fails
            // verification.
            QVERIFY(platform::rsa::verify(
                pairs.join('&').toUtf8(),
                platform::base64::decodeStrict(notice.formMap.value("sign").toLatin1()).value_or(QByteArray()),
                keys.servicePublicKey));
        }
        // Only a verified answer takes the order from the client: a paid one is remembered as paid. A cancel,
        // a failure or a tampered answer, which no one signed, leaves it there.
        const bool believed = message == kDone;
        QCOMPARE(payment::PendingPayments::shared().isPending(QStringLiteral("go-30001-3800")), !believed);
        QCOMPARE(payment::PendingPayments::shared().isOrderPaid(QStringLiteral("30001")), believed);
        // Paid orders are not believed twice: the same answer again changes nothing and says so.
        if (believed) {
            // The same answer delivered again is ignored, because the order is no longer pending.
            app.applicationOpenURLSourceApplicationAnnotation(returns.last(), QString(), QVariant());
            QTRY_VERIFY(uitest::currentAlert());
            QCOMPARE(uitest::currentAlert()->message(), QStringLiteral("该支付结果不属于本机待支付的订单,已忽略"));
        }
        // The opener captured the local client, so it is removed before the client goes out of
        // scope.
        PaymentClient::shared().setAppOpener(nullptr);
    }

    // An order signed with a key the payment service does not know is refused there and comes back failed.
    void standInRefusesForeignSignature() {
        PaymentApp client(platform::dataLocation() + QStringLiteral("/stand-in-refusal.json"));
        const PaymentApp::AppKeys keys = client.issueAppKeys(kPartner);
        // Only the public key changes; orders are still signed with kTestPrivateKey, a key the
        // client did not issue.
        Config::instance().paymentPublicKey = keys.servicePublicKey; // the test key still signs the orders
        AppDelegate app;
        connectStandIn(client, app);
        m_portal->reply(kPay, Reply::json(online("38.00", "go-7")));
        open();
        uitest::tap(payButton());
        QTRY_VERIFY(client.sheet() && client.sheet()->isVisible());
        // The client refuses such an order: its sheet shows kBadOrderMemo and hides the pay
        // button.
        QCOMPARE(client.sheet()->message(), PaymentApp::kBadOrderMemo);
        QVERIFY(!client.sheet()->payButton()->isVisible());
        // pay() on a refused order does nothing; the sheet stays up.
        client.pay(); // nothing to pay
        QVERIFY(client.sheet()->isVisible());
        uitest::tap(client.sheet()->cancelButton());
        // The app says what the status means, not what the client wrote beside it.
        QTRY_VERIFY(uitest::currentAlert());
        QCOMPARE(uitest::currentAlert()->message(), QStringLiteral("订单支付失败"));
        // A refused order is never notified.
        QCOMPARE(m_portal->count(kNotify), 0);
        PaymentClient::shared().setAppOpener(nullptr);
    }

    // The stand-in's keys: made once, kept in a file only its owner can read, the same on the next run.
    void standInKeysAreKeptPrivately() {
        const QString file = platform::dataLocation() + QStringLiteral("/stand-in-keys.json");
        QFile::remove(file);
        QString publicKey;
        {
            PaymentApp first(file);
            publicKey = first.servicePublicKey();
            QCOMPARE(publicKey.size(), 216);
        }
        // Same permission check as for the pending record: no group or other access.
        QCOMPARE(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                  QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        // A second instance loads the saved key instead of making a new one.
        PaymentApp second(file);
        QCOMPARE(second.servicePublicKey(), publicKey);
        // Issuing keys for another partner leaves the service key unchanged.
        const PaymentApp::AppKeys keys = second.issueAppKeys(QStringLiteral("2088999"));
        QCOMPARE(keys.servicePublicKey, publicKey);
        QCOMPARE(keys.partner, QStringLiteral("2088999"));
        // The partner's private key goes to the app and is not kept by the service.
        QFile stored(file);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // The file must not contain the issued partner private key.
        QVERIFY(!stored.readAll().contains(keys.partnerPrivateKey.toLatin1()));
    }

    // The stand-in registered under one data folder and started by the app under another finds the keys it
    // registered: the app's config names the key file, and the app hands it to the program it starts.
    void standInFindsItsKeysWhateverTheDataFolder_data() {
        QTest::addColumn<QString>("registeredIn"); // CITYPORTAL_DATA_DIR below the test's folder; empty: unset
        QTest::addColumn<QString>("startedIn");
        QTest::newRow("registered without, started with") << QString() << QStringLiteral("app");
        QTest::newRow("registered with, started without") << QStringLiteral("app") << QString();
        QTest::newRow("two folders") << QStringLiteral("client") << QStringLiteral("app");
    }

    void standInFindsItsKeysWhateverTheDataFolder() {
        QFETCH(QString, registeredIn);
        QFETCH(QString, startedIn);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // An empty name gives nullopt, which EnvScope uses to unset the variable.
        const auto folder = [&root](const QString& name) {
            return name.isEmpty() ? std::nullopt : std::optional<QString>(root.filePath(name));
        };
        // Without CITYPORTAL_DATA_DIR the data folder is the user's, under XDG_DATA_HOME.
        EnvScope home("XDG_DATA_HOME", root.filePath(QStringLiteral("home")));
        // The key-file variable is unset during registration, so the registrar cannot rely on it.
        EnvScope noKeyFile(PaymentClient::kKeyFileVariable, std::nullopt);
        const QString config = root.filePath(QStringLiteral("config.json"));
        {
            EnvScope dataDir("CITYPORTAL_DATA_DIR", folder(registeredIn));
            PaymentApp registrar;
            // Writes the app's config naming the partner, the client program and the key file; the
            // program path is only recorded, never run here.
            QVERIFY(registrar.writeAppConfig(config, kPartner, QStringLiteral("/opt/payment_client")));
        }
        QVERIFY(Config::instance().load(config));
        const QString keys = Config::instance().paymentClientKeys;
        // The config must name an absolute key file that exists, whatever data folder the
        // registrar ran under.
        QVERIFY2(QFileInfo(keys).isAbsolute() && QFileInfo::exists(keys), qPrintable(keys));

        // Started by the app: its own data folder, and the key file the app hands over.
        EnvScope dataDir("CITYPORTAL_DATA_DIR", folder(startedIn));
        // The app passes the key file through this variable; the client started here must find its
        // keys there, not in its own data folder.
        EnvScope keyFile(PaymentClient::kKeyFileVariable, keys);
        PaymentApp client;
        PaymentClient::shared().setAppOpener([&client](const QUrl& url) { return client.open(url); });
        m_portal->reply(kPay, Reply::json(online("38.00", "go-30001-3800")));
        open();
        uitest::tap(payButton());
        QTRY_VERIFY(client.sheet() && client.sheet()->isVisible());
        // No message and a visible pay button mean the client accepted the order signed with the
        // loaded config's key.
        QCOMPARE(client.sheet()->message(), QString());
        QCOMPARE(client.sheet()->subject(), kTitle);
        QVERIFY(client.sheet()->payButton()->isVisible());
    }

    // Keys that still do not match (the stand-in registered the partner again since): the failure names the
    // key file the app expected.
    void refusedOrderNamesTheKeyFile() {
        const QString config = platform::dataLocation() + QStringLiteral("/stale-config.json");
        QFile::remove(config);
        PaymentApp client(platform::dataLocation() + QStringLiteral("/stand-in-registered-again.json"));
        // The config names the keys from this registration.
        QVERIFY(client.writeAppConfig(config, kPartner, QStringLiteral("/opt/payment_client")));
        QVERIFY(Config::instance().load(config));
        // Issuing keys again replaces them in the client, so the config just loaded no longer
        // matches.
        QVERIFY(!client.issueAppKeys(kPartner).partnerPrivateKey.isEmpty());
        AppDelegate app;
        connectStandIn(client, app);
        m_portal->reply(kPay, Reply::json(online("38.00", "go-30001-3800")));
        open();
        uitest::tap(payButton());
        QTRY_VERIFY(client.sheet() && client.sheet()->isVisible());
        QCOMPARE(client.sheet()->message(), PaymentApp::kBadOrderMemo);
        uitest::tap(client.sheet()->cancelButton());
        QTRY_VERIFY(uitest::currentAlert());
        const QString message = uitest::currentAlert()->message();
        QVERIFY2(message.startsWith(QStringLiteral("订单支付失败")), qPrintable(message));
        // The failure message names the client's state file by its absolute path.
        QVERIFY2(message.contains(QFileInfo(client.stateFile()).absoluteFilePath()), qPrintable(message));
        // No one signed the refusal: the order stays with the client, to be paid again once the keys match.
        QVERIFY(m_pay->isPaying());
    }

    // The demo's road: the sample portal's order, checked, paid online through the stand-in, notified.
    void againstTheSamplePortal() {
        // The whole path runs against the sample data instead of scripted replies.
        SamplePortal portal(QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
        QVERIFY(portal.start(0));
        const QUrl base = portal.baseUrl();
        Config::instance().groupBuyBaseUrl = base;
        logIn(QStringLiteral("10086"), QStringLiteral("5f2b8c1e9a7d4e3b8c6a1f0e2d4b6a8c"));
        // The order is placed straight through the portal's buy answer, and its order_id is used
        // as the check id.
        const SamplePortal::Answer placed =
            portal.answer(QStringLiteral("/api/app_buy.php"), QStringLiteral("id=1"),
                          "muid=10086&mtoken=5f2b8c1e9a7d4e3b8c6a1f0e2d4b6a8c&mobile=13800000001&quantity=1&remark=x",
                          "application/x-www-form-urlencoded");
        const QString orderId =
            QJsonDocument::fromJson(placed.body).object().value("data").toObject().value("order_id").toString();
        QVERIFY(!orderId.isEmpty());

        // Fresh client keys; Config takes them so the client accepts the order and the app accepts
        // the answer.
        PaymentApp client(platform::dataLocation() + QStringLiteral("/stand-in-sample.json"));
        const PaymentApp::AppKeys keys = client.issueAppKeys(kPartner);
        Config::instance().paymentPrivateKey = keys.partnerPrivateKey;
        Config::instance().paymentPublicKey = keys.servicePublicKey;
        AppDelegate app;
        connectStandIn(client, app);
        // notified carries the HTTP status of the client's notice to the server.
        QSignalSpy notified(&client, &PaymentApp::notified);

        open(orderId);
        // Summary values from the sample data: 20.00 balance and 38.00 to top up.
        QTRY_COMPARE(labelText(m_pay, "payprice"), QStringLiteral("本次充值:38.00元"));
        QCOMPARE(labelText(m_pay, "userprice"), QStringLiteral("帐户余额:20.00元"));
        uitest::tap(payButton());
        QTRY_VERIFY(client.sheet() && client.sheet()->isVisible());
        uitest::tap(client.sheet()->payButton());
        QTRY_VERIFY(uitest::currentAlert());
        QCOMPARE(uitest::currentAlert()->message(), kDone);
        QCOMPARE(notified.size(), 1);
        // The server accepted the notice with status 200.
        QCOMPARE(notified.first().first().toInt(), 200);
        QVERIFY(portal.orders().value(orderId).paid);
        // The paid order's coupon is listed for its member, first, above the coupons of earlier purchases.
        const SamplePortal::Answer coupons =
            portal.answer(QStringLiteral("/api/app_mycoupon.php"), QString(),
                          "muid=10086&mtoken=5f2b8c1e9a7d4e3b8c6a1f0e2d4b6a8c&musername=x&coupontype=0",
                          "application/x-www-form-urlencoded");
        const QJsonArray list = QJsonDocument::fromJson(coupons.body).object().value("data").toArray();
        // The sample member has five coupons once this one is added; the new coupon's id is the
        // order id followed by "01".
        QCOMPARE(list.size(), 5);
        QCOMPARE(list.first().toObject().value("id").toString(), orderId + QStringLiteral("01"));
        QCOMPARE(list.first().toObject().value("team_price").toString(), QStringLiteral("58.00"));
        // The opener captured the local client, so it is removed before the client goes out of
        // scope.
        PaymentClient::shared().setAppOpener(nullptr);
    }
};

// QTEST_MAIN generates main(); the .moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(TestPayment)
#include "tst_payment.moc"
