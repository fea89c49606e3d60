/*
 * Tests platform::json and platform::log. platform::json reads loosely typed values out of parsed
 * replies, with a fixed fallback for every wrong type, null or undefined. platform::log turns
 * forms, JSON values and URLs into log text and masks secret, phone and e-mail fields in them. The
 * json rows pin each reader's result for every JSON type, including dotted paths that cross wrong
 * shapes. The log rows check the field-name rules, the two maskers, and describe on each input
 * kind. In that output, keys come out in sorted order and masking reaches nested maps, arrays and
 * URL query items.
 */
#include "platform/services/Json.h"
#include "platform/services/Log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrlQuery>
#include <limits>

namespace json = platform::json;
namespace plog = platform::log;

namespace {

// One JSON value parsed from text, as a reply would carry it.
QJsonValue parsed(const char* jsonText) {
    // The brackets let a bare scalar such as 12 be parsed, since QJsonDocument::fromJson accepts
    // only an array or object at the top level; the value is then taken back out of the
    // one-element array.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + jsonText + "]");
    return document.array().at(0);
}

QJsonObject parsedObject(const char* jsonText) {
    // Gives an empty object when the text is not a JSON object.
    return QJsonDocument::fromJson(jsonText).object();
}

} // namespace

class JsonLogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void text_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("expected");

        // A null QString marks rows where text must return null, which differs from the empty
        // result of the "empty string" row.
        const QString null;
        QTest::newRow("string") << QJsonValue(QStringLiteral("中文 x")) << QStringLiteral("中文 x");
        QTest::newRow("empty string") << QJsonValue(QStringLiteral("")) << QStringLiteral("");
        QTest::newRow("int 12") << parsed("12") << QStringLiteral("12");
        QTest::newRow("negative int") << parsed("-40") << QStringLiteral("-40");
        // Whole-valued doubles print with no fraction, and negative zero prints as plain 0.
        QTest::newRow("12.0 prints whole") << parsed("12.0") << QStringLiteral("12");
        QTest::newRow("double 12345.67") << parsed("12345.67") << QStringLiteral("12345.67");
        QTest::newRow("0.1") << parsed("0.1") << QStringLiteral("0.1");
        QTest::newRow("-0.5") << parsed("-0.5") << QStringLiteral("-0.5");
        QTest::newRow("negative zero") << parsed("-0.0") << QStringLiteral("0");
        // Large and small magnitudes are written out in full digits, never in exponent form.
        QTest::newRow("1e20 without exponent") << parsed("1e20") << QStringLiteral("100000000000000000000");
        QTest::newRow("1e-7 without exponent") << parsed("1e-7") << QStringLiteral("0.0000001");
        // A double cannot hold 12345678901234567 exactly, so these exact digits require the value
        // to be printed without passing through a double.
        QTest::newRow("integer beyond 2^53 keeps digits")
            << parsed("12345678901234567") << QStringLiteral("12345678901234567");
        QTest::newRow("int64 max") << parsed("9223372036854775807") << QStringLiteral("9223372036854775807");
        // Booleans read as "1" and "0", not "true" and "false".
        QTest::newRow("bool true") << QJsonValue(true) << QStringLiteral("1");
        QTest::newRow("bool false") << QJsonValue(false) << QStringLiteral("0");
        // Null, arrays, objects and undefined have no text form and give a null string.
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << null;
        QTest::newRow("array") << parsed("[1]") << null;
        QTest::newRow("object") << parsed("{\"a\": 1}") << null;
        QTest::newRow("undefined") << QJsonValue(QJsonValue::Undefined) << null;
    }

    void text() {
        QFETCH(QJsonValue, value);
        QFETCH(QString, expected);
        const QString t = json::text(value);
        QCOMPARE(t, expected);
        // QString equality treats null and empty as equal, so null-ness is compared separately.
        QCOMPARE(t.isNull(), expected.isNull());
        const QString orEmpty = json::textOrEmpty(value);
        // textOrEmpty matches text, except that it gives an empty, non-null string where text
        // gives null.
        QCOMPARE(orEmpty, expected.isNull() ? QStringLiteral("") : expected);
        QVERIFY(!orEmpty.isNull());
    }

    void integer_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("expected");

        constexpr qint64 max = std::numeric_limits<qint64>::max();
        constexpr qint64 min = std::numeric_limits<qint64>::min();
        // Text is scanned as a leading number: leading space and a sign are accepted, digits end
        // at the first other character, and text with no leading digit gives 0.
        QTest::newRow("' 12'") << QJsonValue(QStringLiteral(" 12")) << qint64(12);
        QTest::newRow("'-7x'") << QJsonValue(QStringLiteral("-7x")) << qint64(-7);
        QTest::newRow("'+3'") << QJsonValue(QStringLiteral("+3")) << qint64(3);
        QTest::newRow("'abc'") << QJsonValue(QStringLiteral("abc")) << qint64(0);
        QTest::newRow("''") << QJsonValue(QStringLiteral("")) << qint64(0);
        QTest::newRow("'-'") << QJsonValue(QStringLiteral("-")) << qint64(0);
        QTest::newRow("'12.9'") << QJsonValue(QStringLiteral("12.9")) << qint64(12);
        QTest::newRow("'x12'") << QJsonValue(QStringLiteral("x12")) << qint64(0);
        // Out-of-range values clamp to the int64 limits instead of wrapping, whether they arrive
        // as text or as JSON numbers.
        QTest::newRow("text beyond int64 saturates") << QJsonValue(QStringLiteral("9999999999999999999999")) << max;
        QTest::newRow("text below int64 saturates") << QJsonValue(QStringLiteral("-9999999999999999999999")) << min;
        QTest::newRow("text int64 max") << QJsonValue(QStringLiteral("9223372036854775807")) << max;
        QTest::newRow("text int64 min") << QJsonValue(QStringLiteral("-9223372036854775808")) << min;
        QTest::newRow("number beyond int64 saturates") << parsed("9999999999999999999999") << max;
        QTest::newRow("number below int64 saturates") << parsed("-9999999999999999999999") << min;
        QTest::newRow("integer beyond 2^53 exact") << parsed("12345678901234567") << qint64(12345678901234567);
        // Fractions are truncated toward zero, so -3.9 gives -3, not -4.
        QTest::newRow("3.9") << parsed("3.9") << qint64(3);
        QTest::newRow("-3.9") << parsed("-3.9") << qint64(-3);
        QTest::newRow("number 12") << parsed("12") << qint64(12);
        // true reads as 1; null, arrays, objects and undefined read as 0.
        QTest::newRow("true") << QJsonValue(true) << qint64(1);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << qint64(0);
        QTest::newRow("array") << parsed("[5]") << qint64(0);
        QTest::newRow("object") << parsed("{\"a\": 5}") << qint64(0);
        QTest::newRow("undefined") << QJsonValue(QJsonValue::Undefined) << qint64(0);
    }

    void integer() {
        QFETCH(QJsonValue, value);
        QFETCH(qint64, expected);
        QCOMPARE(json::integer(value), expected);
    }

    void listAndObjectOfWrongShapesAreEmpty_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("string") << QJsonValue(QStringLiteral("[1,2]"));
        QTest::newRow("number") << QJsonValue(3);
        QTest::newRow("bool") << QJsonValue(true);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
        QTest::newRow("undefined") << QJsonValue(QJsonValue::Undefined);
    }

    // Both readers give an empty container for every value of the wrong type, even a string that
    // looks like an array.
    void listAndObjectOfWrongShapesAreEmpty() {
        QFETCH(QJsonValue, value);
        QVERIFY(json::list(value).isEmpty());
        QVERIFY(json::object(value).isEmpty());
    }

    void listAndObjectOfTheRightShape() {
        const QJsonValue array = parsed("[1, \"a\", {}]");
        const QJsonValue object = parsed("{\"k\": [1]}");
        QCOMPARE(json::list(array).size(), 3);
        QVERIFY(json::object(array).isEmpty());
        QCOMPARE(json::object(object).keys(), QStringList{QStringLiteral("k")});
        QVERIFY(json::list(object).isEmpty());
    }

    void path() {
        // path splits its key on dots and steps through one member at a time, starting at the
        // outer object.
        const QJsonObject reply = parsedObject(R"({"Variables": {"data": [{"tid": "7"}], "n": 1}, "status": 1})");
        const QJsonArray rows = json::list(json::path(reply, QLatin1StringView("Variables.data")));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(json::text(json::path(rows.at(0), QLatin1StringView("tid"))), QStringLiteral("7"));
        QCOMPARE(json::integer(json::path(reply, QLatin1StringView("Variables.n"))), 1);
        // A missing key, a step into a number or a string, or an unknown first key each give
        // undefined, not null.
        QVERIFY(json::path(reply, QLatin1StringView("Variables.missing")).isUndefined());
        QVERIFY(json::path(reply, QLatin1StringView("status.data")).isUndefined()); // step through a number
        QVERIFY(json::path(reply, QLatin1StringView("Nope.data")).isUndefined());
        QVERIFY(json::path(QJsonValue(QStringLiteral("x")), QLatin1StringView("a")).isUndefined());

        // A list where an object should be reads as missing.
        const QJsonObject wrong = parsedObject(R"({"Variables": [{"data": [1]}]})");
        // Crossing an array where an object is expected reads as missing, so list of the result is
        // empty.
        QVERIFY(json::list(json::path(wrong, QLatin1StringView("Variables.data"))).isEmpty());
    }

    void member() {
        const QJsonValue object = parsed(R"({"a": null, "b": 2})");
        // member keeps a present null apart from an absent key, and an array has no members, not
        // even "0".
        QVERIFY(json::member(object, QLatin1StringView("a")).isNull());
        QCOMPARE(json::integer(json::member(object, QLatin1StringView("b"))), 2);
        QVERIFY(json::member(object, QLatin1StringView("c")).isUndefined());
        QVERIFY(json::member(parsed("[1]"), QLatin1StringView("0")).isUndefined());
    }

    void decimal_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("money") << 12345.67 << QStringLiteral("12345.67");
        QTest::newRow("whole") << 3.0 << QStringLiteral("3");
        QTest::newRow("negative") << -0.5 << QStringLiteral("-0.5");
        // Negative zero prints as 0, as in text; the last row shows the shortest digits that read
        // back to the same double, and 0.1 + 0.2 needs seventeen of them.
        QTest::newRow("negative zero") << -0.0 << QStringLiteral("0");
        QTest::newRow("large") << 1e20 << QStringLiteral("100000000000000000000");
        QTest::newRow("sum with binary error") << (0.1 + 0.2) << QStringLiteral("0.30000000000000004");
    }

    void decimal() {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(json::decimal(value), expected);
    }

    void secretFields_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("secret");
        // These names are matched exactly as spelled here, ignoring case.
        for (const char* name :
             {"password",  "anser",        "token",        "mtoken",    "formhash",  "hash",       "saltkey",
              "save_pass", "tpasswordold", "tpasswordnew", "tpassword", "usertoken", "privatekey", "PASSWORD",
              "Token",     "mpassword",    "musertoken",   "auth",      "Auth",      "mauth",      "cookiepre",
              "cookepre",  "code",         "mcode",        "vcode",     "appkey",    "AppKey",     "secret"})
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        // Names that only contain a secret word, such as "tokens", "hashtag", "authorid" or
        // "zipcode", do not match, so the whole name is compared and not a substring.
        for (const char* name : {"username", "musername", "uid", "muid", "email", "message", "tokens", "hashtag", "m",
                                 "", "save_account", "subject", "author", "authorid", "zipcode", "codes", "mobile"})
            QTest::newRow(name[0] ? name : "(empty)") << QString::fromLatin1(name) << false;
    }

    void secretFields() {
        QFETCH(QString, name);
        QFETCH(bool, secret);
        QCOMPARE(plog::isSecretField(name), secret);
    }

    void phoneFields_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("phone");
        // Case is ignored here too; "tel" and "usermobile" match, but "telegram" and "phones" do
        // not.
        for (const char* name : {"mobile", "phone", "Mobile", "tel", "usermobile", "tg_bind_usermobile"})
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        for (const char* name : {"username", "uid", "telegram", "phones", "m", ""})
            QTest::newRow(name[0] ? name : "(empty)") << QString::fromLatin1(name) << false;
    }

    void phoneFields() {
        QFETCH(QString, name);
        QFETCH(bool, phone);
        QCOMPARE(plog::isPhoneField(name), phone);
    }

    void maskPhoneShowsTheLastFourDigits_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("expected");
        // The mask keeps the last four characters behind "***", so 13800001234 gives ***1234; with
        // four or fewer characters nothing is kept, so a short number is never shown whole.
        QTest::newRow("mobile number") << QStringLiteral("13800001234") << QStringLiteral("***1234");
        QTest::newRow("with country code") << QStringLiteral("+8613912345678") << QStringLiteral("***5678");
        QTest::newRow("five digits") << QStringLiteral("12345") << QStringLiteral("***2345");
        QTest::newRow("four digits hide all") << QStringLiteral("1234") << QStringLiteral("***");
        QTest::newRow("short") << QStringLiteral("12") << QStringLiteral("***");
        QTest::newRow("empty") << QStringLiteral("") << QStringLiteral("***");
        QTest::newRow("null") << QString() << QStringLiteral("***");
    }

    void maskPhoneShowsTheLastFourDigits() {
        QFETCH(QString, number);
        QFETCH(QString, expected);
        QCOMPARE(plog::maskPhone(number), expected);
    }

    void describeMasksAccountFieldsAndPhoneNumbers() {
        const QVariantMap form{
            {QStringLiteral("auth"), QStringLiteral("a1b2c3")},
            {QStringLiteral("cookiepre"), QStringLiteral("Xy9_")},
            {QStringLiteral("code"), QStringLiteral("482913")},
            {QStringLiteral("vid"), QStringLiteral("v7")},
            {QStringLiteral("mobile"), QStringLiteral("13800001234")},
            {QStringLiteral("phone"), QStringLiteral("13912345678")},
        };
        // Keys come out in sorted order, as QVariantMap iterates them, each pair written as "key =
        // value" and separated by "; ".
        const QString text = plog::describe(form);
        QCOMPARE(text, QStringLiteral("{auth = ***; code = ***; cookiepre = ***; mobile = ***1234; phone = ***5678; "
                                      "vid = v7}"));
        // The list includes leading digits of both phone numbers, so no prefix of a number
        // survives either.
        for (const char* secret : {"a1b2c3", "Xy9_", "482913", "138000", "139123"})
            QVERIFY2(!text.contains(QLatin1String(secret)), secret);

        // A reply carries the number as text or as a JSON number, at any depth.
        const QJsonObject reply = parsedObject(R"({"status": 1, "activities": {"mobile": 13800001234,
            "list": [{"tel": "02087654321", "auth": "zz"}], "phone": null}})");
        QCOMPARE(plog::describe(QJsonValue(reply)),
                 QStringLiteral("{\"activities\":{\"list\":[{\"auth\":\"***\",\"tel\":\"***4321\"}],"
                                "\"mobile\":\"***1234\",\"phone\":\"***\"},\"status\":1}"));

        // Phone and secret query items are masked in place; other items and their order are kept.
        QCOMPARE(plog::describe(QUrl(QStringLiteral("http://h/api/bind.php?mobile=13800001234&code=55&id=3"))),
                 QStringLiteral("http://h/api/bind.php?mobile=***1234&code=***&id=3"));
    }

    // The forum app key, a coupon's code and e-mail addresses (under any name) never reach a log line whole.
    void describeMasksKeysCouponsAndEmails() {
        // The first character of the local part is kept, then "***", then the @ and the whole
        // domain, whatever the field is called.
        const QVariantMap form{
            {QStringLiteral("appkey"), QStringLiteral("forum-key-771")},
            {QStringLiteral("email"), QStringLiteral("xiaoxi.qian@mail.example")},
            {QStringLiteral("username"), QStringLiteral("lin@home.example")},
            {QStringLiteral("note"), QStringLiteral("a@b")},
        };
        const QString text = plog::describe(form);
        QCOMPARE(text, QStringLiteral("{appkey = ***; email = x***@mail.example; note = a***@b; "
                                      "username = l***@home.example}"));

        // A field named "secret" is masked inside an array element, while ordinary ids stay
        // readable.
        const QJsonObject coupons = parsedObject(R"({"error": 0, "data": [{"id": "31", "secret": "84512967",
            "cptitle": "双人套餐"}], "member": {"email": "zhou@shop.example"}})");
        const QString reply = plog::describe(QJsonValue(coupons));
        for (const char* whole : {"84512967", "zhou@", "forum-key-771"})
            QVERIFY2(!reply.contains(QLatin1String(whole)), qPrintable(reply));
        QVERIFY2(reply.contains(QStringLiteral("\"secret\":\"***\"")), qPrintable(reply));
        QVERIFY2(reply.contains(QStringLiteral("\"email\":\"z***@shop.example\"")), qPrintable(reply));
        QVERIFY2(reply.contains(QStringLiteral("\"id\":\"31\"")), qPrintable(reply));

        // The percent-encoded address in the mail item is still found, and the masked form shows a
        // plain @.
        QCOMPARE(plog::describe(QUrl(QStringLiteral("http://h/x?appkey=k1&mail=ann%40web.example&id=2"))),
                 QStringLiteral("http://h/x?appkey=***&mail=a***@web.example&id=2"));
    }

    void emailAddresses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked"); // the text itself: nothing to mask
        QTest::newRow("address") << "lin@home.example"
                                 << "l***@home.example";
        QTest::newRow("one letter") << "a@b.cn"
                                    << "a***@b.cn";
        // The domain needs no dot.
        QTest::newRow("no dot in the domain") << "victim@mail"
                                              << "v***@mail";
        QTest::newRow("blanks around it") << "  lin@home.example "
                                          << "  l***@home.example ";
        QTest::newRow("two in one field") << "lin@home.example, zhou@shop.example"
                                          << "l***@home.example, z***@shop.example";
        // Full-width and small at signs count as @ too.
        QTest::newRow("full-width at") << QStringLiteral("lin＠home.example") << QStringLiteral("l***＠home.example");
        QTest::newRow("small at") << QStringLiteral("lin﹫home.example") << QStringLiteral("l***﹫home.example");
        QTest::newRow("Chinese name") << QStringLiteral("小林@例子.中国") << QStringLiteral("小***@例子.中国");
        QTest::newRow("in a sentence") << "write to Lin <lin.w+news@home.example> today"
                                       << "write to Lin <l***@home.example> today";
        QTest::newRow("a blank inside") << "my mail@b.cn"
                                        << "my m***@b.cn";
        // Each @ starts a new address, so this text is masked twice.
        QTest::newRow("two at signs") << "a@b@c.cn"
                                      << "a***@b***@c.cn";
        // An @ with nothing before it, or with a blank right after it, is left alone.
        QTest::newRow("a mention") << QStringLiteral("@小林 你好") << QStringLiteral("@小林 你好");
        QTest::newRow("an at sign alone") << "meet @ 5, lin@ home"
                                          << "meet @ 5, lin@ home";
        QTest::newRow("plain text") << "hello"
                                    << "hello";
    }

    void emailAddresses() {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(plog::maskEmails(text), masked);
        // Wherever the text is logged.
        QCOMPARE(plog::describe(QVariantMap{{QStringLiteral("field"), text}}),
                 QStringLiteral("{field = %1}").arg(masked));
        QCOMPARE(plog::describe(QJsonValue(QJsonArray{text})),
                 QString::fromUtf8(QJsonDocument(QJsonArray{masked}).toJson(QJsonDocument::Compact)));
        QUrl url(QStringLiteral("http://h/x"));
        url.setQuery(QUrlQuery{{QStringLiteral("field"), text}});
        // The output is parsed back and its query fully decoded, so the compare sees the masked
        // text and not its percent-encoding.
        QCOMPARE(QUrl(plog::describe(url)).query(QUrl::FullyDecoded), QStringLiteral("field=") + masked);
    }

    void describeFormMasksSecrets() {
        const QVariantMap form{
            {QStringLiteral("username"), QStringLiteral("alice")},
            {QStringLiteral("password"), QStringLiteral("s3cret!")},
            {QStringLiteral("anser"), QStringLiteral("blue")},
            {QStringLiteral("mtoken"), QStringLiteral("tok-123")},
            {QStringLiteral("formhash"), QStringLiteral("fh99")},
            {QStringLiteral("uid"), 12},
            {QStringLiteral("price"), 12345.67},
            {QStringLiteral("extra"), QVariantMap{{QStringLiteral("saltkey"), QStringLiteral("salty")},
                                                  {QStringLiteral("note"), QStringLiteral("n")}}},
        };
        const QString text = plog::describe(form);
        // A nested map is written as compact JSON with its values masked; numbers print as plain
        // digits such as 12345.67.
        QCOMPARE(text, QStringLiteral("{anser = ***; extra = {\"note\":\"n\",\"saltkey\":\"***\"}; formhash = ***; "
                                      "mtoken = ***; password = ***; price = 12345.67; uid = 12; username = alice}"));
        for (const char* secret : {"s3cret", "blue", "tok-123", "fh99", "salty"})
            QVERIFY2(!text.contains(QLatin1String(secret)), secret);
    }

    void describeJsonMasksSecretsAtAnyDepth() {
        const QJsonObject reply = parsedObject(R"({"status": 1, "msg": "ok",
            "activities": {"token": "T1", "uid": 5, "list": [{"hash": "H1", "name": "n", "deep": {"mtoken": "M1"}}]},
            "saltkey": "S1", "formhash": 7})");
        // "formhash" is masked even though its value is the number 7, which becomes the string
        // "***".
        const QString text = plog::describe(QJsonValue(reply));
        QCOMPARE(text,
                 QStringLiteral("{\"activities\":{\"list\":[{\"deep\":{\"mtoken\":\"***\"},\"hash\":\"***\","
                                "\"name\":\"n\"}],\"token\":\"***\",\"uid\":5},\"formhash\":\"***\",\"msg\":\"ok\","
                                "\"saltkey\":\"***\",\"status\":1}"));
    }

    void describeJsonScalars_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("string") << QJsonValue(QStringLiteral("plain")) << QStringLiteral("plain");
        QTest::newRow("number") << QJsonValue(12.5) << QStringLiteral("12.5");
        // Scalars are written bare: a string without quotes, a bool as true, null as null, and
        // undefined as (null).
        QTest::newRow("bool") << QJsonValue(true) << QStringLiteral("true");
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QStringLiteral("null");
        QTest::newRow("undefined") << QJsonValue(QJsonValue::Undefined) << QStringLiteral("(null)");
        // An array is written as compact JSON, and masking reaches its objects.
        QTest::newRow("array") << parsed(R"([{"password": "p"}, 1])") << QStringLiteral("[{\"password\":\"***\"},1]");
    }

    void describeJsonScalars() {
        QFETCH(QJsonValue, value);
        QFETCH(QString, expected);
        QCOMPARE(plog::describe(value), expected);
    }

    void describeUrlMasksSecretQueryItems_data() {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("upload with hash")
            << QUrl(QStringLiteral("http://127.0.0.1:8080/plugin.php?id=iphone:user&func=uploadfile&fid=2&uid=5"
                                   "&hash=abc123&type=image&simple=10"))
            << QStringLiteral("http://127.0.0.1:8080/plugin.php?id=iphone:user&func=uploadfile&fid=2&uid=5"
                              "&hash=***&type=image&simple=10");
        // Item names are matched ignoring case ("Password"), and a masked value loses its
        // percent-encoding.
        QTest::newRow("token and m-token") << QUrl(QStringLiteral("http://h/p?token=a%20b&x=1&mtoken=zz&Password=pw"))
                                           << QStringLiteral("http://h/p?token=***&x=1&mtoken=***&Password=***");
        // Percent-encoded text in a value is shown decoded, except an encoded &, which stays
        // encoded so it is not read as an item separator.
        QTest::newRow("no secrets unchanged")
            << QUrl(QStringLiteral("http://h/api/team.php?id=7&name=%E4%B8%AD&q=a%26b"))
            << QStringLiteral("http://h/api/team.php?id=7&name=中&q=a%26b");
        // The user name and password before the host are left out of the output.
        QTest::newRow("user info dropped")
            << QUrl(QStringLiteral("http://bob:pw@h/x?saltkey=s")) << QStringLiteral("http://h/x?saltkey=***");
        // A URL with no query comes out unchanged, with no trailing "?".
        QTest::newRow("no query") << QUrl(QStringLiteral("http://h/x")) << QStringLiteral("http://h/x");
    }

    void describeUrlMasksSecretQueryItems() {
        QFETCH(QUrl, url);
        QFETCH(QString, expected);
        QCOMPARE(plog::describe(url), expected);
    }
};

// Runs the slots without creating any application object.
QTEST_APPLESS_MAIN(JsonLogTest)
#include "tst_json_log.moc"
