/*
 * Checks two things: which stored keys the account record reads, and three text decoders in
 * sysconfig. The record is read at the moment BaseAccount::getInstance is called.
 * decodeBase64String undoes base64, requires UTF-8, then decodes percent escapes. decodeBase64Text
 * stops after the UTF-8 step. urlDecode does only the escape step. init empties the store before
 * each test. Each decoder signals failure by returning a null QString, so the data rows give an
 * isNull column next to the expected text.
 */
#include <QtTest>

#include "core/BaseAccount.h"
#include "core/StoredKeys.h"
#include "core/sysconfig.h"
#include "platform/services/UserDefaults.h"

using platform::UserDefaults;

class TestAccount : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every test starts with no keys at all; the null fields of `before` and of auth and cookepre
    // depend on this.
    void init() { UserDefaults::standard().clear(); }

    void recordIsASnapshotOfThatMoment() {
        // This record is taken while the store is empty; the writes below must not change it
        // afterwards.
        const BaseAccount before = BaseAccount::getInstance();
        UserDefaults::standard().setString(QStringLiteral("userid"), QStringLiteral("7"));
        UserDefaults::standard().setString(QStringLiteral("token"), QStringLiteral("t0k"));
        const BaseAccount after = BaseAccount::getInstance();

        // Null, not just empty: an absent key reads as a null QString.
        QVERIFY(before.user_id().isNull());
        QVERIFY(before.usertoken().isNull());
        QCOMPARE(after.user_id(), QStringLiteral("7"));
        QCOMPARE(after.usertoken(), QStringLiteral("t0k"));
    }

    void fieldsReadTheirKeys() {
        UserDefaults& store = UserDefaults::standard();
        store.setString(QStringLiteral("username"), QStringLiteral("小明"));
        store.setString(QStringLiteral("formhash"), QStringLiteral("fh"));
        store.setString(QStringLiteral("groupid"), QStringLiteral("1"));
        store.setString(QStringLiteral("readaccess"), QStringLiteral("150"));
        store.setString(QStringLiteral("saltkey"), QStringLiteral("salt"));
        // Nothing writes these two; even a stored value under the record's own field names is not read.
        store.setString(QStringLiteral("cookepre"), QStringLiteral("x"));
        store.setString(QStringLiteral("saltsky"), QStringLiteral("y"));

        const BaseAccount account = BaseAccount::getInstance();
        QCOMPARE(account.username(), QStringLiteral("小明"));
        QCOMPARE(account.formhash(), QStringLiteral("fh"));
        QCOMPARE(account.groupid(), QStringLiteral("1"));
        QCOMPARE(account.readaccess(), QStringLiteral("150"));
        // saltsky takes the value stored under "saltkey", not the one stored under "saltsky".
        QCOMPARE(account.saltsky(), QStringLiteral("salt"));
        QVERIFY(account.auth().isNull());
        QVERIFY(account.cookepre().isNull());
    }

    // One stored qint64 42 is read two ways: the record gives the text "42", while getUserId keeps
    // the QVariant's LongLong type.
    void numericUidReadsAsTextInRecordAndAsNumberInUtility() {
        UserDefaults::standard().setObject(QStringLiteral("userid"), QVariant(qint64(42)));
        QCOMPARE(BaseAccount::getInstance().user_id(), QStringLiteral("42"));
        const QVariant uid = sysconfig::getUserId();
        QCOMPARE(uid.typeId(), QMetaType::LongLong);
        QCOMPARE(uid.toLongLong(), 42);
    }

    // A QDateTime is neither text nor a number, so the field is null instead of some string form
    // of the date.
    void nonTextNonNumberReadsAsNull() {
        UserDefaults::standard().setObject(QStringLiteral("token"), QDateTime::currentDateTimeUtc());
        QVERIFY(BaseAccount::getInstance().usertoken().isNull());
    }

    void decodeBase64String_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("isNull");

        // Inputs are built by encoding known bytes, so each row shows what the decoded meaning
        // should be instead of base64 text.
        auto b64 = [](const QByteArray& raw) { return QString::fromLatin1(raw.toBase64()); };
        QTest::newRow("percent-encoded chinese") << b64("%E4%B8%AD") << QStringLiteral("中") << false;
        QTest::newRow("plain utf-8") << b64("你好 world") << QStringLiteral("你好 world") << false;
        // "+" is kept as "+", unlike form decoding; only the %20 escape becomes a space.
        QTest::newRow("plus stays plus") << b64("a+b%20c") << QStringLiteral("a+b c") << false;
        // Empty input succeeds with empty text; it is not a failure.
        QTest::newRow("empty") << QStringLiteral("") << QStringLiteral("") << false;
        // '*' is outside the base64 alphabet, and one such character makes the whole result null.
        QTest::newRow("foreign character") << QStringLiteral("5Lit*") << QString() << true;
        // "YQ" lacks its padding, and that is rejected rather than tolerated.
        QTest::newRow("missing padding") << QStringLiteral("YQ") << QString() << true;
        QTest::newRow("invalid utf-8 bytes") << b64("\xff\xfe") << QString() << true;
        QTest::newRow("broken percent escape") << b64("100%") << QString() << true;
        // Both escapes decode, but the bytes they give are not complete UTF-8, so the result is
        // null.
        QTest::newRow("escape of invalid utf-8") << b64("%E4%B8") << QString() << true;
        QTest::newRow("escapes and raw utf-8") << b64("中%20文%e6%96%87") << QStringLiteral("中 文文") << false;
        // Raw bytes must be UTF-8 before escapes are decoded: an escape never completes a raw byte.
        QTest::newRow("raw lead byte completed by escapes") << b64("\xe4%B8%AD") << QString() << true;
        // The literal is split because 'a' is a hex digit: written as one literal, "\xbfa" would
        // read as a single escape.
        QTest::newRow("byte order mark dropped") << b64("\xef\xbb\xbf"
                                                        "a%20b")
                                                 << QStringLiteral("a b") << false;
        QTest::newRow("escaped byte order mark dropped") << b64("%EF%BB%BFa") << QStringLiteral("a") << false;
        QTest::newRow("percent at the end") << b64("abc%") << QString() << true;
        QTest::newRow("percent with one hex digit") << b64("abc%4") << QString() << true;
        // These rows repeat a piece 2000 times. A bad escape at the very end must still turn the
        // whole long result null.
        QTest::newRow("long without escapes")
            << b64(QByteArray("reply text ").repeated(2000)) << QStringLiteral("reply text ").repeated(2000) << false;
        QTest::newRow("long with escapes") << b64(QByteArray("%E5%9B%9E%E5%A4%8D%20ok").repeated(2000))
                                           << QStringLiteral("回复 ok").repeated(2000) << false;
        QTest::newRow("long with a bad escape at the end")
            << b64(QByteArray("%E5%9B%9E").repeated(2000) + "%E5%9B") << QString() << true;
    }

    // The null check comes first, so a failed decode shows as an isNull mismatch; the text is
    // compared only on success.
    void decodeBase64String() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(bool, isNull);
        const QString decoded = sysconfig::decodeBase64String(input);
        QCOMPARE(decoded.isNull(), isNull);
        if (!isNull)
            QCOMPARE(decoded, expected);
    }

    void decodeBase64Text_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("isNull");

        auto b64 = [](const QByteArray& raw) { return QString::fromLatin1(raw.toBase64()); };
        QTest::newRow("plain utf-8") << b64("你好 world") << QStringLiteral("你好 world") << false;
        // No percent decoding happens here: "%20" and the incomplete "%E4" come back as they were
        // sent.
        QTest::newRow("escapes stay as sent") << b64("a%20b%E4") << QStringLiteral("a%20b%E4") << false;
        // A null input gives a null result, where an empty one gives empty text.
        QTest::newRow("null") << QString() << QString() << true;
        QTest::newRow("foreign character") << QStringLiteral("5Lit*") << QString() << true;
        // One character above Latin-1 fails the whole input, even though the base64 before it is
        // valid.
        QTest::newRow("character outside latin-1") << QStringLiteral("5Lit中") << QString() << true;
        QTest::newRow("missing padding") << QStringLiteral("YQ") << QString() << true;
        QTest::newRow("invalid utf-8 bytes") << b64("\xff\xfe") << QString() << true;
    }

    void decodeBase64Text() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(bool, isNull);
        const QString decoded = sysconfig::decodeBase64Text(input);
        QCOMPARE(decoded.isNull(), isNull);
        if (!isNull)
            QCOMPARE(decoded, expected);
    }

    // For example, 18 escaped bytes become 24 base64 characters. After each group of four, "\r\n"
    // goes in at i = 3, 11, 19 and a space at i = 7, 15, 23, so white space sits between all
    // groups and at the end.
    void decodeSkipsWhiteSpace() {
        const QString encoded = QString::fromLatin1(QByteArray("%E4%B8%AD%E6%96%87").toBase64());
        QString spaced;
        for (qsizetype i = 0; i < encoded.size(); ++i) {
            spaced += encoded.at(i);
            if (i % 4 == 3)
                spaced += (i % 8 == 3) ? QStringLiteral("\r\n") : QStringLiteral(" ");
        }
        QCOMPARE(sysconfig::decodeBase64String(spaced), QStringLiteral("中文"));
    }

    void urlDecode_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("isNull");
        QTest::newRow("no escapes") << QStringLiteral("abc") << QStringLiteral("abc") << false;
        // As in the base64 decoder, '+' never becomes a space.
        QTest::newRow("plus is not space") << QStringLiteral("a+b") << QStringLiteral("a+b") << false;
        QTest::newRow("lower-case hex") << QStringLiteral("%e4%b8%ad") << QStringLiteral("中") << false;
        QTest::newRow("mixed") << QStringLiteral("x%20y%2Bz") << QStringLiteral("x y+z") << false;
        QTest::newRow("truncated escape") << QStringLiteral("%4") << QString() << true;
        QTest::newRow("non-hex escape") << QStringLiteral("%zz") << QString() << true;
        // "%80" decodes to one byte that cannot start UTF-8, so the result is null.
        QTest::newRow("lone continuation byte") << QStringLiteral("%80") << QString() << true;
        QTest::newRow("empty") << QStringLiteral("") << QStringLiteral("") << false;
        QTest::newRow("percent at the end") << QStringLiteral("abc%") << QString() << true;
        QTest::newRow("percent with one hex digit") << QStringLiteral("abc%4") << QString() << true;
        QTest::newRow("second digit not hex") << QStringLiteral("%4g") << QString() << true;
        QTest::newRow("mixed-case hex") << QStringLiteral("%E4%b8%Ad") << QStringLiteral("中") << false;
        // Decoding is a single pass: "%25%32%30" gives "%20", and that result is not decoded again
        // into a space.
        QTest::newRow("escaped percent") << QStringLiteral("%25%32%30") << QStringLiteral("%20") << false;
        QTest::newRow("escapes side by side at both ends")
            << QStringLiteral("%41%42 middle %43%44") << QStringLiteral("AB middle CD") << false;
        QTest::newRow("raw chinese around escapes") << QStringLiteral("中%20文") << QStringLiteral("中 文") << false;
        // The valid "ok " before it does not help: the decoded bytes are not UTF-8, so the result
        // is null.
        QTest::newRow("invalid utf-8 after decoding") << QStringLiteral("ok %C3%28") << QString() << true;
        QTest::newRow("escaped byte order mark dropped")
            << QStringLiteral("%EF%BB%BFa") << QStringLiteral("a") << false;
        // A raw U+FEFF at the start is dropped just like an escaped one.
        QTest::newRow("byte order mark without escapes dropped")
            << QStringLiteral("\ufeffa") << QStringLiteral("a") << false;
        QTest::newRow("long without escapes")
            << QStringLiteral("回复 reply ").repeated(3000) << QStringLiteral("回复 reply ").repeated(3000) << false;
        QTest::newRow("long with escapes")
            << QStringLiteral("a%20%E4%B8%AD").repeated(3000) << QStringLiteral("a 中").repeated(3000) << false;
        // After 3000 valid escapes, one cut-off "%2" at the end makes the whole result null.
        QTest::newRow("long with a truncated escape at the end")
            << QStringLiteral("a%20").repeated(3000) + QStringLiteral("%2") << QString() << true;
    }

    void urlDecode() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(bool, isNull);
        const QString decoded = sysconfig::urlDecode(input);
        QCOMPARE(decoded.isNull(), isNull);
        if (!isNull)
            QCOMPARE(decoded, expected);
    }
};

// The tests make no widgets, so a core application is enough to run them.
QTEST_GUILESS_MAIN(TestAccount)
#include "tst_account.moc"
