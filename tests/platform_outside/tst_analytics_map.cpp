/*
 * Checks an analytics client and a map manager against the shared OutsideCalls journal and the
 * JSON state each one writes to its file. Each test builds its own objects and drives them through
 * start and setting calls. It then compares OutsideCalls::entries() with exact expected strings
 * and reads the stored JSON back with outside::readState. init() clears the journal and the map
 * refusal variable before every test and data row, so each expected entry list starts empty. The
 * last three tests use the journal alone: its order across services, recording from several
 * threads, and its fixed size cap.
 */
#include "platform/outside/AnalyticsClient.h"
#include "platform/outside/MapManager.h"
#include "platform/outside/OutsideCalls.h"

#include <QJsonObject>
#include <QtTest>
#include <limits>

using namespace platform;

class TestAnalyticsMap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void analyticsStartAndInterval();
    void analyticsRejectsBadValues_data();
    void analyticsRejectsBadValues();
    void mapStart_data();
    void mapStart();
    void journalKeepsCallOrderAcrossServices();
    void journalTakesEntriesFromAnyThread();
    void journalKeepsOnlyTheNewestEntries();
};

// Runs before every data row as well as every test. mapStart only sets CITYPORTAL_MAP_REFUSE for
// rows that give a value, so without the unset here a value from an earlier row would still be set
// for the next row.
void TestAnalyticsMap::init() {
    qunsetenv("CITYPORTAL_MAP_REFUSE");
    OutsideCalls::clear();
}

// A fresh client is unstarted and keeps kDefaultSendInterval until setLogSendInterval is called. A
// non-empty key starts it, and both calls are journaled and reflected in the file's appKey,
// started and sendInterval fields. shared() must hand back the same object on every call.
void TestAnalyticsMap::analyticsStartAndInterval() {
    AnalyticsClient client;
    QVERIFY(!client.isStarted());
    QCOMPARE(client.sendInterval(), AnalyticsClient::kDefaultSendInterval);

    client.startWithAppKey(QStringLiteral("0123456789abcdef01234567"));
    client.setLogSendInterval(60.0);
    QVERIFY(client.isStarted());
    QCOMPARE(client.appKey(), QStringLiteral("0123456789abcdef01234567"));
    QCOMPARE(client.sendInterval(), 60.0);
    QCOMPARE(OutsideCalls::entries(),
             (QStringList{QStringLiteral("analytics.start"), QStringLiteral("analytics.interval 60")}));

    const QJsonObject stored = outside::readState(client.filePath());
    QCOMPARE(stored.value(QStringLiteral("appKey")).toString(), QStringLiteral("0123456789abcdef01234567"));
    QCOMPARE(stored.value(QStringLiteral("started")).toBool(), true);
    QCOMPARE(stored.value(QStringLiteral("sendInterval")).toDouble(), 60.0);
    QCOMPARE(&AnalyticsClient::shared(), &AnalyticsClient::shared());
}

// Each row pairs an interval with the journal text it should produce. The NaN row leaves that text
// empty, so for NaN only the "analytics.interval " prefix is checked.
void TestAnalyticsMap::analyticsRejectsBadValues_data() {
    QTest::addColumn<double>("interval");
    QTest::addColumn<QString>("entry");
    QTest::newRow("zero") << 0.0 << QStringLiteral("analytics.interval 0");
    QTest::newRow("negative") << -5.0 << QStringLiteral("analytics.interval -5");
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << QString();
    QTest::newRow("fraction taken") << 0.5 << QStringLiteral("analytics.interval 0.5");
}

// An empty key leaves the client unstarted but still journals "analytics.start", and the interval
// call is journaled whatever its value, so every row sees exactly two entries.
void TestAnalyticsMap::analyticsRejectsBadValues() {
    QFETCH(double, interval);
    QFETCH(QString, entry);
    AnalyticsClient client;
    client.startWithAppKey(QString());
    QVERIFY(!client.isStarted());
    client.setLogSendInterval(interval);
    // An interval is expected to be kept only when it is above zero: 0.5 is kept, while 0, -5 and
    // NaN keep the default. NaN > 0 is false, so NaN lands on the default side.
    const bool taken = interval > 0;
    QCOMPARE(client.sendInterval(), taken ? interval : AnalyticsClient::kDefaultSendInterval);
    const QStringList entries = OutsideCalls::entries();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.first(), QStringLiteral("analytics.start"));
    QVERIFY(entries.last().startsWith(QStringLiteral("analytics.interval ")));
    if (!entry.isEmpty())
        QCOMPARE(entries.last(), entry);
}

// Only the value "1" refuses the start; "0" still starts. An empty key fails with the variable
// left unset, so the two failing rows fail for different reasons.
void TestAnalyticsMap::mapStart_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("refuseEnv");
    QTest::addColumn<bool>("started");
    QTest::newRow("key") << QStringLiteral("AbCdEf0123456789AbCdEf01") << QByteArray() << true;
    QTest::newRow("env other than 1") << QStringLiteral("AbCdEf0123456789AbCdEf01") << QByteArray("0") << true;
    QTest::newRow("empty key") << QString() << QByteArray() << false;
    QTest::newRow("refused by env") << QStringLiteral("AbCdEf0123456789AbCdEf01") << QByteArray("1") << false;
}

// start() returns whether the manager started and keeps the delegate even when refused. A refused
// start journals "map.start refused" and still writes the key, with started false, to the file.
void TestAnalyticsMap::mapStart() {
    QFETCH(QString, key);
    QFETCH(QByteArray, refuseEnv);
    QFETCH(bool, started);
    // An empty refuseEnv means the variable stays unset, as init() left it.
    if (!refuseEnv.isEmpty())
        qputenv("CITYPORTAL_MAP_REFUSE", refuseEnv);

    QObject delegate;
    MapManager manager;
    QVERIFY(!manager.isStarted());
    QCOMPARE(manager.start(key, &delegate), started);
    QCOMPARE(manager.isStarted(), started);
    QCOMPARE(manager.delegate(), &delegate);
    QCOMPARE(OutsideCalls::entries(),
             QStringList{started ? QStringLiteral("map.start") : QStringLiteral("map.start refused")});
    const QJsonObject stored = outside::readState(manager.filePath());
    QCOMPARE(stored.value(QStringLiteral("accessKey")).toString(), key);
    QCOMPARE(stored.value(QStringLiteral("started")).toBool(), started);
}

// Calls from the analytics client, the map manager and a direct record() all land in one list in
// call order, which shows the journal is a single shared list. clear() then empties it for
// everyone.
void TestAnalyticsMap::journalKeepsCallOrderAcrossServices() {
    AnalyticsClient analytics;
    MapManager map;
    analytics.startWithAppKey(QStringLiteral("k"));
    analytics.setLogSendInterval(60);
    map.start(QStringLiteral("m"));
    OutsideCalls::record(QStringLiteral("window.created"));
    QCOMPARE(OutsideCalls::entries(),
             (QStringList{QStringLiteral("analytics.start"), QStringLiteral("analytics.interval 60"),
                          QStringLiteral("map.start"), QStringLiteral("window.created")}));
    OutsideCalls::clear();
    QVERIFY(OutsideCalls::entries().isEmpty());
}

// Four threads each record 250 entries named t<thread>.<index> at the same time. The journal must
// lose none of the 1000 entries, however the threads interleave.
void TestAnalyticsMap::journalTakesEntriesFromAnyThread() {
    constexpr int kThreads = 4;
    constexpr int kEach = 250;
    QList<QThread*> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.append(QThread::create([t] {
            for (int i = 0; i < kEach; ++i)
                OutsideCalls::record(QStringLiteral("t%1.%2").arg(t).arg(i));
        }));
        threads.last()->start();
    }
    for (QThread* thread : threads) {
        // Each thread gets up to 30 seconds, so a hung thread fails the test instead of blocking
        // it.
        QVERIFY(thread->wait(30000));
        delete thread;
    }
    const QStringList entries = OutsideCalls::entries();
    QCOMPARE(entries.size(), kThreads * kEach);
    // Each thread's own entries stay in its order.
    for (int t = 0; t < kThreads; ++t) {
        const QString prefix = QStringLiteral("t%1.").arg(t);
        int next = 0;
        // Scans the whole list for this thread's prefix. The entries found must count 0, 1, 2, …
        // without a gap, so next ends at 250.
        for (const QString& entry : entries)
            if (entry.startsWith(prefix))
                QCOMPARE(entry, prefix + QString::number(next++));
        QCOMPARE(next, kEach);
    }
}

// Records 3 * cap + 17 entries, so the journal wraps more than three times and stops at a count
// that is not a multiple of the cap. With a cap of 100, for example, total is 317 and the kept
// entries run from e217 to e316.
void TestAnalyticsMap::journalKeepsOnlyTheNewestEntries() {
    // A long-running app keeps recording; the journal stays the same size and drops the oldest.
    const qsizetype cap = OutsideCalls::kMaxEntries;
    QVERIFY(cap > 0);
    const qsizetype total = 3 * cap + 17;
    for (qsizetype i = 0; i < total; ++i)
        OutsideCalls::record(QStringLiteral("e%1").arg(i));
    const QStringList entries = OutsideCalls::entries();
    QCOMPARE(entries.size(), cap);
    QCOMPARE(entries.first(), QStringLiteral("e%1").arg(total - cap));
    QCOMPARE(entries.last(), QStringLiteral("e%1").arg(total - 1));
    for (qsizetype i = 1; i < entries.size(); ++i)
        QCOMPARE(entries.at(i), QStringLiteral("e%1").arg(total - cap + i));

    // One more record drops exactly the oldest entry. The size stays at cap, and the first entry
    // moves from e(total - cap) to e(total - cap + 1).
    OutsideCalls::record(QStringLiteral("window.created"));
    QCOMPARE(OutsideCalls::entries().size(), cap);
    QCOMPARE(OutsideCalls::entries().last(), QStringLiteral("window.created"));
    QCOMPARE(OutsideCalls::entries().first(), QStringLiteral("e%1").arg(total - cap + 1));
}

QTEST_GUILESS_MAIN(TestAnalyticsMap)
#include "tst_analytics_map.moc"
