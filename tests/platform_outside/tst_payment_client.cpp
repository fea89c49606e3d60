#include "platform/services/Base64.h"
#include "platform/services/OutsideCalls.h"
#include "platform/services/PaymentClient.h"
#include "platform/services/Rsa.h"
#include "platform/services/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <sys/stat.h>

using namespace platform;

namespace {
// The return URL the payment app would open: the JSON answer percent-escaped as the query.
QUrl returnUrl(const QByteArray& json, const QString& host = QStringLiteral("safepay")) {
    return QUrl(QStringLiteral("cityportalOnline://") + host + QStringLiteral("/?") +
                QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(json))));
}

// A payment app's answer; undefined members are left out.
QByteArray answer(const QJsonValue& status, const QJsonValue& memo, const QJsonValue& result) {
    QJsonObject fields;
    if (!status.isUndefined())
        fields.insert(QStringLiteral("ResultStatus"), status);
    if (!memo.isUndefined())
        fields.insert(QStringLiteral("memo"), memo);
    if (!result.isUndefined())
        fields.insert(QStringLiteral("result"), result);
    return QJsonDocument(QJsonObject{{QStringLiteral("memo"), fields}}).toJson(QJsonDocument::Compact);
}
} // namespace

class TestPaymentClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void parsesReturnUrl_data();
    void parsesReturnUrl();
    void otherHostsAreNotPaymentReturns_data();
    void otherHostsAreNotPaymentReturns();
    void unescapesChineseAsUtf8();
    void payAnswersWithVerifiableResult_data();
    void payAnswersWithVerifiableResult();
    void tamperedAnswerDoesNotVerify();
    void servicePublicKeyIsKeptAcrossRuns();
    void keyAndOrderFilesArePrivate();
    void missingPaymentApp();
};

void TestPaymentClient::init() {
    qunsetenv("CITYPORTAL_PAYMENT_MISSING");
    OutsideCalls::clear();
}

void TestPaymentClient::parsesReturnUrl_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("signType");
    QTest::addColumn<QString>("sign");

    const QString failed = QStringLiteral("订单支付失败");
    const QJsonValue none(QJsonValue::Undefined);
    QTest::newRow("no memo") << QByteArray(R"({"requestType":"safepay"})") << 4006 << failed << QString() << QString()
                             << QString();
    QTest::newRow("memo not an object") << QByteArray(R"({"memo":"9000"})") << 4006 << failed << QString() << QString()
                                        << QString();
    QTest::newRow("bad json") << QByteArray(R"({"memo":{"ResultStatus":"9000")") << 4006 << failed << QString()
                              << QString() << QString();
    QTest::newRow("json array") << QByteArray(R"([{"memo":{"ResultStatus":"9000"}}])") << 4006 << failed << QString()
                                << QString() << QString();
    QTest::newRow("empty query") << QByteArray() << 4006 << failed << QString() << QString() << QString();
    QTest::newRow("cancelled, text status")
        << answer(QStringLiteral("6001"), QStringLiteral("用户中途取消"),
                  QStringLiteral(R"(a&sign_type="RSA"&sign="x")"))
        << 6001 << QStringLiteral("用户中途取消") << QString() << QString() << QString();
    QTest::newRow("cancelled, number status") << answer(6001, QStringLiteral("取消"), none) << 6001
                                              << QStringLiteral("取消") << QString() << QString() << QString();
    QTest::newRow("memo without status") << answer(none, QStringLiteral("?"), none) << 0 << QStringLiteral("?")
                                         << QString() << QString() << QString();
    QTest::newRow("9000 split") << answer(QStringLiteral("9000"), QString(),
                                          QStringLiteral(R"(partner="2088"&total_fee="0.01"&success="true")"
                                                         R"(&sign_type="RSA"&sign="ab+/cd==")"))
                                << 9000 << QString()
                                << QStringLiteral(R"(partner="2088"&total_fee="0.01"&success="true")")
                                << QStringLiteral("RSA") << QStringLiteral("ab+/cd==");
    QTest::newRow("9000 as number") << answer(9000, none, QStringLiteral(R"(r&sign_type="RSA"&sign="s")")) << 9000
                                    << QString() << QStringLiteral("r") << QStringLiteral("RSA") << QStringLiteral("s");
    QTest::newRow("9000 with text after digits")
        << answer(QStringLiteral("9000 ok"), QStringLiteral("完成"), QStringLiteral(R"(r&sign_type="RSA"&sign="s")"))
        << 9000 << QStringLiteral("完成") << QStringLiteral("r") << QStringLiteral("RSA") << QStringLiteral("s");
    QTest::newRow("9000 no markers") << answer(QStringLiteral("9000"), none, QStringLiteral(R"(partner="2088")"))
                                     << 9000 << QString() << QString() << QString() << QString();
    QTest::newRow("9000 without sign") << answer(QStringLiteral("9000"), none, QStringLiteral(R"(r&sign_type="RSA")"))
                                       << 9000 << QString() << QStringLiteral("r") << QStringLiteral("RSA")
                                       << QString();
    QTest::newRow("9000 sign type unterminated")
        << answer(QStringLiteral("9000"), none, QStringLiteral("r&sign_type=\"RSA")) << 9000 << QString()
        << QStringLiteral("r") << QString() << QString();
    QTest::newRow("9000 sign unterminated")
        << answer(QStringLiteral("9000"), none, QStringLiteral("r&sign_type=\"RSA\"&sign=\"abc")) << 9000 << QString()
        << QStringLiteral("r") << QStringLiteral("RSA") << QString();
    // The partner's own signature before the sign type is not the service's: the one after it is.
    QTest::newRow("9000 sign taken after sign type")
        << answer(QStringLiteral("9000"), none, QStringLiteral(R"(a="1"&sign="old"&sign_type="RSA"&sign="new")"))
        << 9000 << QString() << QStringLiteral(R"(a="1"&sign="old")") << QStringLiteral("RSA") << QStringLiteral("new");
    QTest::newRow("9000 result not text") << answer(QStringLiteral("9000"), none, QJsonObject{{"a", 1}}) << 9000
                                          << QString() << QString() << QString() << QString();
}

void TestPaymentClient::parsesReturnUrl() {
    QFETCH(QByteArray, json);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(QString, result);
    QFETCH(QString, signType);
    QFETCH(QString, sign);

    PaymentClient client;
    const std::optional<PaymentResult> parsed = client.handleOpenUrl(returnUrl(json));
    QVERIFY(parsed.has_value());
    QCOMPARE(parsed->statusCode, status);
    QCOMPARE(parsed->statusMessage, message);
    QCOMPARE(parsed->resultString, result);
    QCOMPARE(parsed->signType, signType);
    QCOMPARE(parsed->signString, sign);
    QCOMPARE(OutsideCalls::entries(), QStringList{QStringLiteral("payment.openUrl")});
}

void TestPaymentClient::otherHostsAreNotPaymentReturns_data() {
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("isReturn");
    const QByteArray json = R"({"memo":{"ResultStatus":"9000"}})";
    QTest::newRow("other host") << returnUrl(json, QStringLiteral("platformapi")) << false;
    QTest::newRow("no host") << QUrl(QStringLiteral("cityportalOnline:safepay")) << false;
    QTest::newRow("host as path") << QUrl(QStringLiteral("cityportalOnline:///safepay/?x")) << false;
    QTest::newRow("web address") << QUrl(QStringLiteral("https://example.com/safepay?x")) << false;
    QTest::newRow("upper case host") << returnUrl(json, QStringLiteral("SafePay")) << true;
    QTest::newRow("other scheme, safepay host") << QUrl(QStringLiteral("other://safepay/?%7B%7D")) << true;
}

void TestPaymentClient::otherHostsAreNotPaymentReturns() {
    QFETCH(QUrl, url);
    QFETCH(bool, isReturn);
    PaymentClient client;
    QCOMPARE(client.handleOpenUrl(url).has_value(), isReturn);
}

void TestPaymentClient::unescapesChineseAsUtf8() {
    // Escaped by hand, as a payment app writes it: every byte of the UTF-8 text, quotes and braces too.
    const QString memo = QStringLiteral("支付成功，订单号 7 & 余额=0");
    const QByteArray json =
        QJsonDocument(
            QJsonObject{{QStringLiteral("memo"), QJsonObject{{QStringLiteral("ResultStatus"), QStringLiteral("4000")},
                                                             {QStringLiteral("memo"), memo}}}})
            .toJson(QJsonDocument::Compact);
    QByteArray escaped;
    for (const char byte : json)
        escaped += '%' + QByteArray::number(uchar(byte), 16).toUpper().rightJustified(2, '0');
    PaymentClient client;
    const std::optional<PaymentResult> parsed =
        client.handleOpenUrl(QUrl::fromEncoded("cityportalOnline://safepay/?" + escaped));
    QVERIFY(parsed.has_value());
    QCOMPARE(parsed->statusCode, 4000);
    QCOMPARE(parsed->statusMessage, memo);
}

void TestPaymentClient::payAnswersWithVerifiableResult_data() {
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("signedPart");
    const QString spec = QStringLiteral("partner=\"2088\"&seller=\"2088\"&out_trade_no=\"P17\"&subject=\"双人套餐 "
                                        "\"特价\"\"&body=\"双人套餐\"&total_fee=\"0.01\"&notify_url="
                                        "\"http://127.0.0.1/api/app_pay/notify_url.php\"");
    QTest::newRow("signed by the partner") << spec + QStringLiteral(R"(&sign="ab%2Bc%3D"&sign_type="RSA")") << spec;
    QTest::newRow("plain description") << spec << spec;
}

void TestPaymentClient::payAnswersWithVerifiableResult() {
    QFETCH(QString, order);
    QFETCH(QString, signedPart);

    PaymentClient client;
    QList<QUrl> opened;
    client.pay(order, QStringLiteral("cityportalOnline"), [&opened](const QUrl& url) { opened.append(url); });
    // The answer never comes inside the caller's own step.
    QVERIFY(opened.isEmpty());
    QTRY_COMPARE(opened.size(), 1);

    const QUrl url = opened.first();
    QCOMPARE(url.scheme(), QStringLiteral("cityportalonline"));
    QCOMPARE(url.host(), QStringLiteral("safepay"));
    QCOMPARE(url.path(), QStringLiteral("/"));

    const std::optional<PaymentResult> result = client.handleOpenUrl(url);
    QVERIFY(result.has_value());
    QCOMPARE(result->statusCode, PaymentClient::kSucceeded);
    QVERIFY(result->statusMessage.isEmpty());
    QCOMPARE(result->resultString, signedPart);
    QCOMPARE(result->signType, QStringLiteral("RSA"));
    const std::optional<QByteArray> signature = base64::decodeStrict(result->signString.toLatin1());
    QVERIFY(signature.has_value());
    QVERIFY(rsa::verify(result->resultString.toUtf8(), *signature, client.servicePublicKey()));

    QCOMPARE(OutsideCalls::entries(), (QStringList{QStringLiteral("payment.pay"), QStringLiteral("payment.openUrl")}));
    const QJsonObject stored = outside::readState(client.filePath());
    QCOMPARE(stored.value(QStringLiteral("appScheme")).toString(), QStringLiteral("cityportalOnline"));
    QCOMPARE(stored.value(QStringLiteral("orders")).toArray(), QJsonArray{order});
    QCOMPARE(client.orders(), QStringList{order});
}

void TestPaymentClient::tamperedAnswerDoesNotVerify() {
    PaymentClient client;
    QUrl opened;
    client.pay(QStringLiteral(R"(total_fee="100.00")"), QStringLiteral("cityportalOnline"),
               [&opened](const QUrl& url) { opened = url; });
    QTRY_VERIFY(opened.isValid());
    // Someone lowers the amount on the way back.
    QString query = QString::fromUtf8(QByteArray::fromPercentEncoding(opened.query(QUrl::FullyEncoded).toLatin1()));
    QVERIFY(query.contains(QStringLiteral("100.00")));
    query.replace(QStringLiteral("100.00"), QStringLiteral("1.00"));
    const std::optional<PaymentResult> result = client.handleOpenUrl(returnUrl(query.toUtf8()));
    QVERIFY(result.has_value());
    QCOMPARE(result->statusCode, 9000);
    QCOMPARE(result->resultString, QStringLiteral(R"(total_fee="1.00")"));
    QVERIFY(!rsa::verify(result->resultString.toUtf8(),
                         base64::decodeStrict(result->signString.toLatin1()).value_or(QByteArray()),
                         client.servicePublicKey()));
}

void TestPaymentClient::servicePublicKeyIsKeptAcrossRuns() {
    QString first;
    {
        PaymentClient client;
        first = client.servicePublicKey();
    }
    QCOMPARE(first.size(), 216);
    PaymentClient again;
    QCOMPARE(again.servicePublicKey(), first);
    QCOMPARE(outside::readState(dataLocation() + QStringLiteral("/payment-service.json"))
                 .value(QStringLiteral("publicKey"))
                 .toString(),
             first);
}

void TestPaymentClient::keyAndOrderFilesArePrivate() {
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    ::umask(022); // the usual desktop mask, under which a plain write makes 0644 files
    const QString data = dataLocation();
    // Left open by an older version: the folder and both files readable by every local user.
    QVERIFY(::chmod(QFile::encodeName(data).constData(), 0755) == 0);
    const QString keyFile = data + QStringLiteral("/payment-service.json");
    const QString orderFile = data + QStringLiteral("/payment.json");
    for (const QString& path : {keyFile, orderFile}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{}");
        file.close();
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    }

    PaymentClient client;
    QVERIFY(!client.servicePublicKey().isEmpty()); // makes and stores the key pair
    client.pay(QStringLiteral("partner=\"2088\"&total_fee=\"1.00\""), QStringLiteral("cityportalOnline"), {});

    QCOMPARE(modeOf(data), 0700);
    QCOMPARE(modeOf(keyFile), 0600);
    QCOMPARE(modeOf(orderFile), 0600);
    QVERIFY(!outside::readState(keyFile).value(QStringLiteral("privateKey")).toString().isEmpty());
    QCOMPARE(outside::readState(orderFile).value(QStringLiteral("orders")).toArray().size(), 1);
}

void TestPaymentClient::missingPaymentApp() {
    PaymentClient client;
    QVERIFY(client.isInstalled());
    qputenv("CITYPORTAL_PAYMENT_MISSING", "1");
    QVERIFY(!client.isInstalled());
    QStringList opened;
    client.pay(QStringLiteral(R"(total_fee="1")"), QStringLiteral("cityportalOnline"),
               [&opened](const QUrl&) { opened.append(QStringLiteral("missing")); });
    QCOMPARE(OutsideCalls::entries(), QStringList{QStringLiteral("payment.pay")});
    QVERIFY(client.orders().isEmpty());

    // A later payment with the app present answers; an answer to the first would have come before it.
    qunsetenv("CITYPORTAL_PAYMENT_MISSING");
    client.pay(QStringLiteral(R"(total_fee="2")"), QStringLiteral("cityportalOnline"),
               [&opened](const QUrl&) { opened.append(QStringLiteral("present")); });
    QTRY_COMPARE(opened, QStringList{QStringLiteral("present")});
    QCOMPARE(client.orders(), QStringList{QStringLiteral(R"(total_fee="2")")});
}

QTEST_GUILESS_MAIN(TestPaymentClient)
#include "tst_payment_client.moc"
