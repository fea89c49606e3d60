#include "platform/services/Base64.h"
#include "platform/services/Rsa.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace platform;

class TestRsa : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void tamperedMessageFails();
    void tamperedSignatureFails_data();
    void tamperedSignatureFails();
    void otherKeyFails();
    void malformedPublicKey_data();
    void malformedPublicKey();
    void malformedPrivateKey_data();
    void malformedPrivateKey();
    void signatureIsDeterministicPkcs1();
    void largerKeysWork_data();
    void largerKeysWork();
    void keysTakenInTurns();
    void keysTakenInTurnsOnThreads();

private:
    rsa::KeyPair m_pair;
    rsa::KeyPair m_other;
};

void TestRsa::initTestCase() {
    m_pair = rsa::generateKeyPair();
    m_other = rsa::generateKeyPair();
    QVERIFY(!m_pair.publicKeyBase64.isEmpty());
    QVERIFY(!m_pair.privateKeyBase64.isEmpty());
    QVERIFY(m_pair.publicKeyBase64 != m_other.publicKeyBase64);
    // A 1024-bit SubjectPublicKeyInfo is 162 bytes of DER: 216 Base64 characters on one line.
    QCOMPARE(m_pair.publicKeyBase64.size(), 216);
    QVERIFY(!m_pair.privateKeyBase64.contains(QLatin1Char('\n')));
    QVERIFY(base64::decodeStrict(m_pair.privateKeyBase64.toLatin1()).has_value());
}

void TestRsa::roundTrip_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("order") << QByteArray(R"(partner="2088"&seller="2088"&out_trade_no="17"&subject="团购")");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("binary") << QByteArray("\0\xff\x01 payload", 11);
}

void TestRsa::roundTrip() {
    QFETCH(QByteArray, message);
    const std::optional<QByteArray> signature = rsa::sign(message, m_pair.privateKeyBase64);
    QVERIFY(signature.has_value());
    QCOMPARE(signature->size(), 128); // 1024-bit key
    QVERIFY(rsa::verify(message, *signature, m_pair.publicKeyBase64));
}

void TestRsa::tamperedMessageFails() {
    const QByteArray message = "total_fee=\"10.00\"";
    const std::optional<QByteArray> signature = rsa::sign(message, m_pair.privateKeyBase64);
    QVERIFY(signature.has_value());
    QVERIFY(!rsa::verify("total_fee=\"0.01\"", *signature, m_pair.publicKeyBase64));
    QVERIFY(!rsa::verify(message + ' ', *signature, m_pair.publicKeyBase64));
}

void TestRsa::tamperedSignatureFails_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("flipped bit") << 0;
    QTest::newRow("truncated") << 1;
    QTest::newRow("extended") << 2;
    QTest::newRow("empty") << 3;
    QTest::newRow("zeros") << 4;
}

void TestRsa::tamperedSignatureFails() {
    QFETCH(int, mode);
    const QByteArray message = "out_trade_no=\"42\"";
    QByteArray signature = rsa::sign(message, m_pair.privateKeyBase64).value_or(QByteArray());
    QVERIFY(!signature.isEmpty());
    switch (mode) {
    case 0:
        signature[40] = char(signature.at(40) ^ 0x01);
        break;
    case 1:
        signature.chop(1);
        break;
    case 2:
        signature.append('\0');
        break;
    case 3:
        signature.clear();
        break;
    case 4:
        signature.fill('\0');
        break;
    }
    QVERIFY(!rsa::verify(message, signature, m_pair.publicKeyBase64));
}

void TestRsa::otherKeyFails() {
    const QByteArray message = "subject=\"x\"";
    const std::optional<QByteArray> signature = rsa::sign(message, m_other.privateKeyBase64);
    QVERIFY(signature.has_value());
    QVERIFY(!rsa::verify(message, *signature, m_pair.publicKeyBase64));
    QVERIFY(rsa::verify(message, *signature, m_other.publicKeyBase64));
}

void TestRsa::malformedPublicKey_data() {
    QTest::addColumn<QString>("key");
    const QString good = rsa::generateKeyPair().publicKeyBase64;
    QByteArray der = base64::decodeStrict(good.toLatin1()).value_or(QByteArray());
    QTest::newRow("empty") << QString();
    QTest::newRow("not base64") << QStringLiteral("this is not a key!");
    QTest::newRow("base64 of junk") << QString::fromLatin1(base64::encode("junk bytes, not DER"));
    QTest::newRow("truncated DER") << QString::fromLatin1(base64::encode(der.left(der.size() / 2)));
    QTest::newRow("trailing bytes") << QString::fromLatin1(base64::encode(QByteArray(der + "xx")));
    QTest::newRow("broken padding") << good.left(good.size() - 1);
    QTest::newRow("private key given") << rsa::generateKeyPair().privateKeyBase64;
}

void TestRsa::malformedPublicKey() {
    QFETCH(QString, key);
    const QByteArray message = "body=\"x\"";
    const std::optional<QByteArray> signature = rsa::sign(message, m_pair.privateKeyBase64);
    QVERIFY(signature.has_value());
    QVERIFY(!rsa::verify(message, *signature, key));
}

void TestRsa::malformedPrivateKey_data() {
    QTest::addColumn<QString>("key");
    QByteArray der = base64::decodeStrict(m_pair.privateKeyBase64.toLatin1()).value_or(QByteArray());
    QByteArray flipped = der;
    // A changed key number still parses: only the key check catches it.
    flipped[flipped.size() / 3] = char(flipped.at(flipped.size() / 3) ^ 0x10);
    QTest::newRow("empty") << QString();
    QTest::newRow("not base64") << QStringLiteral("-----BEGIN PRIVATE KEY-----");
    QTest::newRow("public key given") << m_pair.publicKeyBase64;
    QTest::newRow("truncated DER") << QString::fromLatin1(base64::encode(der.left(der.size() - 10)));
    QTest::newRow("changed number") << QString::fromLatin1(base64::encode(flipped));
}

void TestRsa::malformedPrivateKey() {
    QFETCH(QString, key);
    QVERIFY(!rsa::sign("subject=\"x\"", key).has_value());
}

void TestRsa::signatureIsDeterministicPkcs1() {
    // PKCS #1 v1.5 has no random padding: the same message gives the same signature.
    const QByteArray message = "notify_url=\"http://127.0.0.1/api/app_pay/notify_url.php\"";
    QCOMPARE(rsa::sign(message, m_pair.privateKeyBase64), rsa::sign(message, m_pair.privateKeyBase64));
}

void TestRsa::largerKeysWork_data() {
    QTest::addColumn<int>("bits");
    QTest::newRow("2048") << 2048;
    // Larger than the 256 bytes a fixed buffer would hold: the buffer follows the key.
    QTest::newRow("3072") << 3072;
}

void TestRsa::largerKeysWork() {
    QFETCH(int, bits);
    const rsa::KeyPair pair = rsa::generateKeyPair(bits);
    QVERIFY(!pair.privateKeyBase64.isEmpty());
    const std::optional<QByteArray> signature = rsa::sign("m", pair.privateKeyBase64);
    QVERIFY(signature.has_value());
    QCOMPARE(signature->size(), bits / 8);
    QVERIFY(rsa::verify("m", *signature, pair.publicKeyBase64));
    QVERIFY(!rsa::verify("m", *signature, m_pair.publicKeyBase64));
}

void TestRsa::keysTakenInTurns() {
    // More keys than are kept read, and each taken again in turn: every answer is that key's own.
    std::vector<rsa::KeyPair> pairs{m_pair, m_other};
    for (int i = 0; i < 5; ++i)
        pairs.push_back(rsa::generateKeyPair());
    const QByteArray message = "out_trade_no=\"7\"";
    std::vector<QByteArray> signatures;
    for (const rsa::KeyPair& pair : pairs)
        signatures.push_back(rsa::sign(message, pair.privateKeyBase64).value_or(QByteArray()));
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            // Round 1 takes the keys back and forth, the others in order.
            const std::size_t at = round == 1 ? (i % 2 ? pairs.size() - 1 - i / 2 : i / 2) : i;
            const rsa::KeyPair& pair = pairs[at];
            const rsa::KeyPair& next = pairs[(at + 1) % pairs.size()];
            QCOMPARE(rsa::sign(message, pair.privateKeyBase64), signatures[at]);
            QVERIFY(signatures[at] != signatures[(at + 1) % pairs.size()]);
            QVERIFY(rsa::verify(message, signatures[at], pair.publicKeyBase64));
            QVERIFY(!rsa::verify(message, signatures[at], next.publicKeyBase64));
            QVERIFY(!rsa::verify(message, signatures[(at + 1) % pairs.size()], pair.publicKeyBase64));
        }
    }
}

void TestRsa::keysTakenInTurnsOnThreads() {
    // Replies are checked on worker threads: two keys taken in turn from several threads at once.
    const QByteArray message = "total_fee=\"0.01\"";
    const QByteArray mine = rsa::sign(message, m_pair.privateKeyBase64).value_or(QByteArray());
    const QByteArray others = rsa::sign(message, m_other.privateKeyBase64).value_or(QByteArray());
    QVERIFY(!mine.isEmpty() && !others.isEmpty());
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                const bool first = (i + t) % 2 == 0;
                const rsa::KeyPair& pair = first ? m_pair : m_other;
                const QByteArray& own = first ? mine : others;
                const QByteArray& foreign = first ? others : mine;
                if (rsa::sign(message, pair.privateKeyBase64) != own ||
                    !rsa::verify(message, own, pair.publicKeyBase64) ||
                    rsa::verify(message, foreign, pair.publicKeyBase64))
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    QCOMPARE(wrong.load(), 0);
}

QTEST_GUILESS_MAIN(TestRsa)
#include "tst_rsa.moc"
