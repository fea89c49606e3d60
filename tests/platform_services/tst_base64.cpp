/*
 * Tests platform::base64 with Qt Test's data-driven slots: each *_data slot builds a table of
 * rows, and Qt Test then calls the matching slot once per row, which fetches the columns by name
 * and compares them. encode is checked against fixed text. decodeStrict is checked against a
 * validity flag plus the bytes it returns. decodeLenient is checked against the bytes it manages
 * to recover. Two more slots round-trip UTF-8 text and random bytes of every length through all
 * three functions, with QByteArray::toBase64 as the reference encoder.
 */
#include "platform/services/Base64.h"

#include <QRandomGenerator>
#include <QTest>

namespace base64 = platform::base64;

class Base64Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Column names must match the QFETCH names in encode(); a mismatch fails the row at run time.
    void encode_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("expected");
        // The RFC 4648 examples, and bytes that use the last two alphabet characters.
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("f") << QByteArray("f") << QByteArray("Zg==");
        QTest::newRow("fo") << QByteArray("fo") << QByteArray("Zm8=");
        QTest::newRow("foo") << QByteArray("foo") << QByteArray("Zm9v");
        QTest::newRow("foob") << QByteArray("foob") << QByteArray("Zm9vYg==");
        QTest::newRow("fooba") << QByteArray("fooba") << QByteArray("Zm9vYmE=");
        QTest::newRow("foobar") << QByteArray("foobar") << QByteArray("Zm9vYmFy");
        QTest::newRow("plus and slash") << QByteArray("\xfb\xff\xbf", 3) << QByteArray("+/+/");
        // Two zero bytes are 16 bits, which fill three 6-bit characters with 2 bits to spare, so
        // the text is three characters plus one pad.
        QTest::newRow("zero bytes") << QByteArray("\0\0", 2) << QByteArray("AAA=");
        QTest::newRow("chinese") << QStringLiteral("中").toUtf8() << QByteArray("5Lit");
        // 100 bytes encode to 136 characters (34 groups of four), and Qt's own encoder gives the
        // expected value, so the row checks that encode adds no line breaks to long output.
        QTest::newRow("long, no line breaks")
            << QByteArray(100, 'a') << QByteArray(100, 'a').toBase64(QByteArray::Base64Encoding);
    }

    void encode() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, expected);
        QCOMPARE(base64::encode(bytes), expected);
    }

    // Each row gives the input text, whether decodeStrict must accept it, and the bytes it must
    // return when it does; expected is ignored on rejected rows.
    void decodeStrict_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("empty") << QByteArray() << true << QByteArray();
        // White space anywhere is skipped, even between pads, and text made only of white space
        // decodes to empty bytes instead of failing.
        QTest::newRow("only white space") << QByteArray(" \r\n\t") << true << QByteArray();
        QTest::newRow("foobar") << QByteArray("Zm9vYmFy") << true << QByteArray("foobar");
        QTest::newRow("one pad") << QByteArray("Zm8=") << true << QByteArray("fo");
        QTest::newRow("two pads") << QByteArray("Zm9vYg==") << true << QByteArray("foob");
        QTest::newRow("line breaks") << QByteArray("Zm9v\r\nYmFy\n") << true << QByteArray("foobar");
        QTest::newRow("all ascii white space") << QByteArray(" Z\tm\r9\nv\fY\vm F y ") << true << QByteArray("foobar");
        QTest::newRow("space inside padding") << QByteArray("Zg= =") << true << QByteArray("f");
        QTest::newRow("plus and slash") << QByteArray("+/+/") << true << QByteArray("\xfb\xff\xbf", 3);
        // Rejected rows: once white space is dropped, the characters must form whole groups of
        // four, with at most two pads, only at the very end, and a single byte outside the
        // standard alphabet (a NUL, a non-ASCII byte, the URL-safe characters) fails the whole
        // input.
        QTest::newRow("missing padding") << QByteArray("Zm8") << false << QByteArray();
        QTest::newRow("missing both pads") << QByteArray("Zm9vYg") << false << QByteArray();
        QTest::newRow("lone character") << QByteArray("Zm9vY") << false << QByteArray();
        QTest::newRow("three pads") << QByteArray("Zg===") << false << QByteArray();
        QTest::newRow("lone character padded") << QByteArray("Z===") << false << QByteArray();
        QTest::newRow("only padding") << QByteArray("====") << false << QByteArray();
        QTest::newRow("pad in the middle") << QByteArray("Zg==Zm9v") << false << QByteArray();
        QTest::newRow("too many pads") << QByteArray("Zm8==") << false << QByteArray();
        QTest::newRow("foreign character") << QByteArray("Zm9v*mFy") << false << QByteArray();
        QTest::newRow("url-safe alphabet") << QByteArray("-_-_") << false << QByteArray();
        QTest::newRow("non-ascii byte") << QByteArray("Zm9v\xc3\xa9YmFy") << false << QByteArray();
        // The explicit length 9 keeps the embedded NUL; without it the constructor would stop at
        // the NUL and the row would hold only the valid "Zm9v".
        QTest::newRow("nul byte") << QByteArray("Zm9v\0YmFy", 9) << false << QByteArray();
        QTest::newRow("percent text") << QByteArray("%E4%B8%AD") << false << QByteArray();
        // White space need not fall between groups of four: the twelve characters here still
        // decode as three groups.
        QTest::newRow("groups split by white space")
            << QByteArray("Zm 9vY\nmFy Zm8 =") << true << QByteArray("foobarfo");
        // 40000 characters decode in full; the next row adds one foreign byte at the very end, so
        // input is checked right to its last byte.
        QTest::newRow("long") << QByteArray("Zm9vYmFy").repeated(5000) << true << QByteArray("foobar").repeated(5000);
        QTest::newRow("long with a foreign character at the end")
            << QByteArray("Zm9vYmFy").repeated(5000) + "*" << false << QByteArray();
    }

    void decodeStrict() {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(QByteArray, expected);
        // An empty optional means the text was rejected, which is kept apart from a valid empty
        // result.
        const std::optional<QByteArray> decoded = base64::decodeStrict(text);
        QCOMPARE(decoded.has_value(), valid);
        // Dereference only on valid rows; on rejected rows decoded holds no value.
        if (valid)
            QCOMPARE(*decoded, expected);
    }

    // Lenient decoding never fails; each row gives the bytes it must recover.
    void decodeLenient_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("padded") << QByteArray("Zm9vYg==") << QByteArray("foob");
        // Six characters carry 36 bits, which give four whole bytes; the 4 bits left over are
        // dropped, so padding is not needed.
        QTest::newRow("missing padding") << QByteArray("Zm9vYg") << QByteArray("foob");
        QTest::newRow("missing one pad") << QByteArray("Zm9vYmE") << QByteArray("fooba");
        // The literal is split in two so the hex escape before it does not take the F of "Fy" as
        // one more hex digit.
        QTest::newRow("foreign characters skipped") << QByteArray("Zm*9v!Ym\xc3\xa9"
                                                                  "Fy")
                                                    << QByteArray("foobar");
        QTest::newRow("white space skipped") << QByteArray("Zm9v\r\n YmFy") << QByteArray("foobar");
        // Decoding ends at the first pad, so the group after it is never read.
        QTest::newRow("stops at padding") << QByteArray("Zg==Zm9v") << QByteArray("f");
        // A lone trailing character holds only 6 bits, less than a byte, so it adds nothing.
        QTest::newRow("lone character dropped") << QByteArray("Zm9vY") << QByteArray("foo");
        QTest::newRow("only foreign characters") << QByteArray("*-_.") << QByteArray();
    }

    void decodeLenient() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(base64::decodeLenient(text), expected);
    }

    void roundTripOfChineseText() {
        // Mixed text with Chinese, a percent-escaped sequence, a plus sign and a non-ASCII symbol;
        // both decoders must return the exact UTF-8 bytes so fromUtf8 rebuilds the same QString.
        const QString text = QStringLiteral("团购 %E4%B8%AD 中文+用户名 ✓");
        const QByteArray encoded = base64::encode(text.toUtf8());
        const std::optional<QByteArray> strict = base64::decodeStrict(encoded);
        QVERIFY(strict.has_value());
        QCOMPARE(QString::fromUtf8(*strict), text);
        QCOMPARE(QString::fromUtf8(base64::decodeLenient(encoded)), text);
    }

    void roundTripOfEveryLength() {
        // Lengths 0..64 cover every padding case; the bytes come from a fixed seed so a failure repeats.
        QRandomGenerator random(20140305);
        // Each length mod 3 in turn: remainder 0 needs no pad, 1 needs two pads and 2 needs one.
        for (int length = 0; length <= 64; ++length) {
            // Qt::Uninitialized skips filling; the loop below writes every byte before use.
            QByteArray bytes(length, Qt::Uninitialized);
            for (char& b : bytes)
                b = char(random.bounded(256));
            const QByteArray encoded = base64::encode(bytes);
            // QByteArray::toBase64 with its default options is the reference encoding.
            QCOMPARE(encoded, bytes.toBase64());
            // value_or turns a rejection into a visible mismatch instead of dereferencing an empty
            // optional.
            QCOMPARE(base64::decodeStrict(encoded).value_or(QByteArray("failed")), bytes);
            QCOMPARE(base64::decodeLenient(encoded), bytes);
        }
    }
};

// Runs the slots without creating any application object.
QTEST_APPLESS_MAIN(Base64Test)
#include "tst_base64.moc"
