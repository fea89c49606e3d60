#include "platform/outside/OutsideCalls.h"
#include "platform/outside/PaymentClient.h"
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
    // The whole JSON becomes the query, with no name=value form around it. QUrl::toPercentEncoding
    // escapes every byte outside letters, digits and -._~, so braces, quotes and the UTF-8 bytes
    // of Chinese text all arrive as %XX.
    return QUrl(QStringLiteral("cityportalOnline://") + host + QStringLiteral("/?") +
                QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(json))));
}

// A payment app's answer; undefined members are left out.
QByteArray answer(const QJsonValue& status, const QJsonValue& memo, const QJsonValue& result) {
    // The answer's fields sit in an inner object under the outer "memo" key. The word memo
    // therefore appears twice: once as the outer key, and once for the inner message text.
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
    void handOffRoundTrip();
    void notHandOffs_data();
    void notHandOffs();
    void payTriesTheClientsAddressesInOrder_data();
    void payTriesTheClientsAddressesInOrder();
    void paymentProgramMissing_data();
    void paymentProgramMissing();
    void returnUrlRoundTrip_data();
    void returnUrlRoundTrip();
    void orderFields_data();
    void orderFields();
    void orderFileIsPrivate();
    void paymentProgramGetsTheOrderTheChannelAndTheKeys();
};

void TestPaymentClient::init() {
    OutsideCalls::clear();
}

// Broken or missing answers still yield a result: status 4006 with the text held in failed, and
// empty result, sign type and sign. A memo object without ResultStatus gives status 0. The status
// may be text or a number, and leading digits are read from text such as "9000 ok". Result and
// signature are split out only in the 9000 rows; the 6001 row's result is dropped.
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
    // The result is cut at &sign_type=". The part before it becomes resultString, the quoted value
    // after it becomes signType, and the quoted value after the following &sign=" becomes
    // signString. Here that gives the partner…success prefix, RSA and ab+/cd==.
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
    // Without the sign_type marker nothing is split, and resultString is empty rather than the
    // whole text.
    QTest::newRow("9000 no markers") << answer(QStringLiteral("9000"), none, QStringLiteral(R"(partner="2088")"))
                                     << 9000 << QString() << QString() << QString() << QString();
    QTest::newRow("9000 without sign") << answer(QStringLiteral("9000"), none, QStringLiteral(R"(r&sign_type="RSA")"))
                                       << 9000 << QString() << QStringLiteral("r") << QStringLiteral("RSA")
                                       << QString();
    // A quoted value with no closing quote comes back empty, while the parts before it are kept.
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
    // A result that is a JSON object instead of text gives empty strings even for status 9000.
    QTest::newRow("9000 result not text") << answer(QStringLiteral("9000"), none, QJsonObject{{"a", 1}}) << 9000
                                          << QString() << QString() << QString() << QString();
}

// Every row must parse and journal one "payment.openUrl", however broken its JSON, because every
// row uses the safepay host.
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

// Only the host is checked against safepay; "SafePay" also counts, and the scheme is ignored. URLs
// with no authority, or with safepay only in the path, have no host and are not returns.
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

// Every byte of the compact JSON is escaped, plain ASCII included. The parser must therefore join
// escaped bytes back into UTF-8 before decoding them. The & and = inside the memo must not split
// the query.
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

void TestPaymentClient::handOffRoundTrip() {
    // An order string as the app makes it: Chinese text, quotes, an escaped signature.
    const QString order =
        QStringLiteral(R"(partner="2088"&subject="双人套餐 特价"&total_fee="0.01"&sign="ab%2Bc%3D"&sign_type="RSA")");
    const PaymentHandOff handOff{order, QStringLiteral("cityportalOnline"), QStringLiteral("SafePay")};
    const QUrl url = PaymentClient::handOffUrl(QStringLiteral("safepayclient"), handOff);
    QCOMPARE(url.scheme(), QStringLiteral("safepayclient"));
    QCOMPARE(url.host(), QStringLiteral("pay"));
    const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    // The JSON's quotes, braces, spaces and the signature's own escapes are escaped once more.
    for (const char raw : {'"', '{', '}', ' '})
        QVERIFY2(!query.contains(raw), query.constData());
    // The %2B already inside the order must be escaped again as %252B, so decoding once gives the
    // order back with its own escapes intact.
    QVERIFY(query.contains("%252B"));
    // One decoding step must give valid JSON, and QJsonObject::keys() returns the names sorted.
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromPercentEncoding(query)).object();
    QCOMPARE(json.keys(), (QStringList{"dataString", "fromAppUrlScheme", "requestType"}));

    const std::optional<PaymentHandOff> read = PaymentClient::readHandOff(url);
    QVERIFY(read.has_value());
    QCOMPARE(read->dataString, order);
    QCOMPARE(read->fromAppUrlScheme, QStringLiteral("cityportalOnline"));
    QCOMPARE(read->requestType, QStringLiteral("SafePay"));
}

// Each row breaks one thing readHandOff checks: the scheme other, the host safepay instead of pay,
// a query that is not JSON, no dataString, no fromAppUrlScheme, a return scheme that is a full
// address, and a return scheme that is a number.
void TestPaymentClient::notHandOffs_data() {
    QTest::addColumn<QUrl>("url");
    const auto handOff = [](const QString& scheme, const QJsonObject& json,
                            const QString& host = QStringLiteral("pay")) {
        // Builds the address by hand from compact JSON, with the same percent-escaping as a real
        // hand-off.
        return QUrl::fromEncoded(scheme.toLatin1() + "://" + host.toLatin1() + "/?" +
                                 QJsonDocument(json).toJson(QJsonDocument::Compact).toPercentEncoding());
    };
    const QJsonObject good{{"dataString", "a=\"1\""}, {"fromAppUrlScheme", "cityportalOnline"}};
    QTest::newRow("another app's scheme") << handOff(QStringLiteral("other"), good);
    QTest::newRow("another host") << handOff(QStringLiteral("safepayclient"), good, QStringLiteral("safepay"));
    QTest::newRow("not JSON") << QUrl(QStringLiteral("safepayclient://pay/?%7Bx"));
    QTest::newRow("no order") << handOff(QStringLiteral("safepayclient"),
                                         QJsonObject{{"fromAppUrlScheme", "cityportalOnline"}});
    QTest::newRow("no return scheme") << handOff(QStringLiteral("safepayclient"), QJsonObject{{"dataString", "a"}});
    QTest::newRow("return scheme with a path") << handOff(
        QStringLiteral("safepayclient"), QJsonObject{{"dataString", "a"}, {"fromAppUrlScheme", "http://evil/"}});
    QTest::newRow("return scheme not text")
        << handOff(QStringLiteral("safepayclient"), QJsonObject{{"dataString", "a"}, {"fromAppUrlScheme", 7}});
}

void TestPaymentClient::notHandOffs() {
    QFETCH(QUrl, url);
    QVERIFY(!PaymentClient::readHandOff(url).has_value());
}

// The opener stub only opens the schemes listed in answering, and appSchemes() fixes the order in
// which they are tried. The first success stops the attempts, so with both schemes answering only
// one is tried. With none answering, both are tried and pay returns kNotInstalled.
void TestPaymentClient::payTriesTheClientsAddressesInOrder_data() {
    QTest::addColumn<QStringList>("answering"); // schemes whose address opens
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("tried");
    QTest::newRow("first") << QStringList{"safepayclient", "safepayclient-lite"} << PaymentClient::kHandedOver << 1;
    QTest::newRow("second") << QStringList{"safepayclient-lite"} << PaymentClient::kHandedOver << 2;
    QTest::newRow("none") << QStringList() << PaymentClient::kNotInstalled << 2;
}

void TestPaymentClient::payTriesTheClientsAddressesInOrder() {
    QFETCH(QStringList, answering);
    QFETCH(int, answer);
    QFETCH(int, tried);
    PaymentClient client;
    QList<QUrl> attempts;
    // Captures by reference so attempts records every address, and the returned bool tells pay
    // whether that app opened.
    client.setAppOpener([&](const QUrl& url) {
        attempts.append(url);
        return answering.contains(url.scheme());
    });
    const QString order = QStringLiteral(R"(total_fee="1.00"&sign="x"&sign_type="RSA")");
    QCOMPARE(client.pay(order, QStringLiteral("cityportalOnline")), answer);
    QCOMPARE(attempts.size(), tried);
    QCOMPARE(attempts.first().scheme(), PaymentClient::appSchemes().at(0));
    // Each attempt carries the same order, so moving on to the next scheme re-sends the unchanged
    // hand-off.
    for (const QUrl& url : attempts)
        QCOMPARE(PaymentClient::readHandOff(url)->dataString, order);
    // pay journals once however many schemes it tries.
    QCOMPARE(OutsideCalls::entries(), QStringList{QStringLiteral("payment.pay")});
    const bool handed = answer == PaymentClient::kHandedOver;
    // The order is kept, and the file written with appScheme and orders, only when the hand-off
    // succeeded.
    QCOMPARE(client.orders(), handed ? QStringList{order} : QStringList());
    if (handed) {
        const QJsonObject stored = outside::readState(client.filePath());
        QCOMPARE(stored.value(QStringLiteral("appScheme")).toString(), QStringLiteral("cityportalOnline"));
        QCOMPARE(stored.value(QStringLiteral("orders")).toArray(), QJsonArray{order});
    }
}

// Without an opener of its own the client starts the payment program; with none configured, or none
// there, the payment client is missing.
void TestPaymentClient::paymentProgramMissing_data() {
    // dataLocation() is a folder, so the last row hands pay a path that exists but cannot be run.
    QTest::addColumn<QString>("program");
    QTest::newRow("none configured") << QString();
    QTest::newRow("no such file") << QStringLiteral("/nonexistent/payment_client");
    QTest::newRow("not a program") << dataLocation();
}

void TestPaymentClient::paymentProgramMissing() {
    QFETCH(QString, program);
    PaymentClient client;
    client.setAppProgram(program);
    QCOMPARE(client.pay(QStringLiteral(R"(a="1")"), QStringLiteral("cityportalOnline")), PaymentClient::kNotInstalled);
    QVERIFY(client.orders().isEmpty());
}

// returnUrl builds what a payment app sends back, and handleOpenUrl must read the same status and
// memo. For kSucceeded, the sign_type and sign pair is cut off the result, leaving
// a="1"&success="true" and the signature ab+/=.
void TestPaymentClient::returnUrlRoundTrip_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("result");
    QTest::newRow("paid") << 9000 << QString()
                          << QStringLiteral(R"(a="1"&success="true"&sign_type="RSA"&sign="ab+/=")");
    QTest::newRow("cancelled") << 6001 << QStringLiteral("用户中途取消") << QString();
    // Percent signs, ampersands, quotes and a question mark in the memo must survive the escaping
    // unchanged.
    QTest::newRow("memo with escapes") << 4000 << QStringLiteral("100% & \"订单\" ?") << QString();
}

void TestPaymentClient::returnUrlRoundTrip() {
    QFETCH(int, status);
    QFETCH(QString, memo);
    QFETCH(QString, result);
    PaymentClient client;
    const std::optional<PaymentResult> read =
        client.handleOpenUrl(PaymentClient::returnUrl(QStringLiteral("cityportalOnline"), status, memo, result));
    QVERIFY(read.has_value());
    QCOMPARE(read->statusCode, status);
    QCOMPARE(read->statusMessage, memo);
    if (status == PaymentClient::kSucceeded) {
        QCOMPARE(read->resultString, QStringLiteral(R"(a="1"&success="true")"));
        QCOMPARE(read->signString, QStringLiteral("ab+/="));
    }
}

// Order text is name="value" pairs joined by &, and an & inside quotes belongs to the value. Empty
// text is valid with no fields. A repeated name, an unquoted or unclosed value, a trailing &, a
// stray quote or an empty name makes the whole text invalid.
void TestPaymentClient::orderFields_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields"); // name=value, in name order; empty: not an order text
    QTest::addColumn<bool>("valid");
    QTest::newRow("two") << QStringLiteral(R"(b="2"&a="1")") << QStringList{"a=1", "b=2"} << true;
    QTest::newRow("empty value") << QStringLiteral(R"(a="")") << QStringList{"a="} << true;
    QTest::newRow("ampersand inside") << QStringLiteral(R"(subject="a&b=c"&x="1")")
                                      << QStringList{"subject=a&b=c", "x=1"} << true;
    QTest::newRow("empty text") << QString() << QStringList() << true;
    QTest::newRow("key twice") << QStringLiteral(R"(a="1"&a="2")") << QStringList() << false;
    QTest::newRow("unquoted") << QStringLiteral("a=1") << QStringList() << false;
    QTest::newRow("unterminated") << QStringLiteral(R"(a="1)") << QStringList() << false;
    QTest::newRow("trailing ampersand") << QStringLiteral(R"(a="1"&)") << QStringList() << false;
    QTest::newRow("stray quote") << QStringLiteral(R"(a="1""&b="2")") << QStringList() << false;
    QTest::newRow("no key") << QStringLiteral(R"(="1")") << QStringList() << false;
}

void TestPaymentClient::orderFields() {
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    QFETCH(bool, valid);
    const std::optional<QMap<QString, QString>> read = PaymentClient::orderFields(text);
    QCOMPARE(read.has_value(), valid);
    if (!read)
        return;
    // QMap iterates in key order, so b="2"&a="1" comes back as a=1 then b=2.
    QStringList got;
    for (auto it = read->cbegin(); it != read->cend(); ++it)
        got << it.key() + QLatin1Char('=') + it.value();
    QCOMPARE(got, fields);
}

// The orders handed over are kept where only this user can read them, also over a file left open before.
void TestPaymentClient::orderFileIsPrivate() {
    // Returns the permission bits, including setuid, setgid and sticky, or -1 when stat fails, so
    // a missing path fails the later comparisons.
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    ::umask(022); // the usual desktop mask, under which a plain write makes 0644 files
    const QString data = dataLocation();
    // The folder starts readable by group and others, and the file is made first as 0644 holding
    // "{}". pay must therefore tighten both existing modes, not only make new files private: the
    // folder must end as 0700 and the file as 0600.
    QVERIFY(::chmod(QFile::encodeName(data).constData(), 0755) == 0);
    PaymentClient client;
    const QString orderFile = client.filePath();
    {
        QFile file(orderFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{}");
    }
    QVERIFY(::chmod(QFile::encodeName(orderFile).constData(), 0644) == 0);

    client.setAppOpener([](const QUrl&) { return true; });
    QCOMPARE(client.pay(QStringLiteral(R"(partner="2088"&total_fee="1.00")"), QStringLiteral("cityportalOnline")),
             PaymentClient::kHandedOver);

    QCOMPARE(modeOf(data), 0700);
    QCOMPARE(modeOf(orderFile), 0600);
    // The stale "{}" must be replaced by state that holds the one order.
    QCOMPARE(outside::readState(orderFile).value(QStringLiteral("orders")).toArray().size(), 1);
}

// The payment program is started with the hand-off address and told where the app listens and where its
// keys are.
void TestPaymentClient::paymentProgramGetsTheOrderTheChannelAndTheKeys() {
    const QString out = dataLocation() + QStringLiteral("/program-saw.txt");
    QFile::remove(out);
    // The script writes CITYPORTAL_RETURN_CHANNEL, CITYPORTAL_PAYMENT_KEYS and its first argument,
    // one per line, to a .tmp file and then renames it. The output file therefore only appears
    // once it is complete.
    const QString program = dataLocation() + QStringLiteral("/fake-payment-client.sh");
    {
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // arg() replaces only %1; the %s markers are left for printf.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n%s\\n%s\\n' \"$CITYPORTAL_RETURN_CHANNEL\" "
                                    "\"$CITYPORTAL_PAYMENT_KEYS\" \"$1\" > \"%1.tmp\" && mv \"%1.tmp\" \"%1\"\n")
                         .arg(out)
                         .toUtf8());
    }
    // Owner read, write and execute, so the script can be started as a program.
    QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    PaymentClient client;
    client.setAppProgram(program);
    client.setReturnChannel(QStringLiteral("/run/user/1/cityportal.socket"));
    // Where the program registered the partner, which need not be under the data folder it is started with.
    const QString keys = QStringLiteral("/home/xiaoming/.local/share/payment-client/payment-service.json");
    client.setAppKeyFile(keys);
    const QString order = QStringLiteral(R"(partner="2088"&subject="火锅 套餐"&total_fee="1.00")");
    QCOMPARE(client.pay(order, QStringLiteral("cityportalOnline")), PaymentClient::kHandedOver);
    // QTRY_VERIFY keeps running the event loop until the file appears, which also covers a program
    // that finishes after pay returns.
    QTRY_VERIFY(QFile::exists(out));
    QFile saw(out);
    QVERIFY(saw.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(saw.readAll()).split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), QStringLiteral("/run/user/1/cityportal.socket"));
    QCOMPARE(lines.value(1), keys);
    // The third line is the hand-off address passed as the first argument. Reading it back must
    // give the order unchanged, Chinese text and spaces included.
    const std::optional<PaymentHandOff> handOff = PaymentClient::readHandOff(QUrl(lines.value(2)));
    QVERIFY(handOff.has_value());
    QCOMPARE(handOff->dataString, order);
}

QTEST_GUILESS_MAIN(TestPaymentClient)
#include "tst_payment_client.moc"
