/*
 * Tests the push client and its installation record. The areas covered are registration whose
 * callbacks arrive on a later event-loop turn, saves that write JSON state files, the journal
 * entry each call records, and the banner shown for an incoming push. init() lifts any write hold,
 * deletes push-client.json and push-installation.json under dataLocation() and clears the journal,
 * so each test starts as on a fresh install. outside::holdWrites and releaseWrites let a test keep
 * file writes pending and then see them land. Many checks use QTRY_ macros because tokens,
 * failures and saves arrive only once control returns to the event loop.
 */
#include "UiHelpers.h"
#include "platform/outside/OutsideCalls.h"
#include "platform/outside/PushClient.h"
#include "platform/screens/NotificationBanner.h"
#include "platform/screens/Window.h"
#include "platform/services/UserDefaults.h"

#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QtTest>

using namespace platform;

class TestPushClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void installationSaveReachesFile_data();
    void installationSaveReachesFile();
    void savesKeepTheirOrder();
    void installationIsReadBackAtStart();
    void badgeAndCustomFields();
    void registrationDeliversDeviceToken();
    void deviceTokenIsKeptAcrossRuns();
    void registrationFailure();
    void configureAndAppOpened();
    void handlePushShowsBanner_data();
    void handlePushShowsBanner();
    void sharedClientIsOne();
    void heldWritesWaitForRelease();
};

// While writes are held, the setter calls, a background save and the registration token change
// only memory: neither file exists and saved is not emitted. On release, the client file holds its
// latest state (app-1, Badge, the token), and the installation file holds the badge 5 it had when
// its save was asked for.
void TestPushClient::heldWritesWaitForRelease() {
    PushClient client;
    Installation& installation = client.currentInstallation();
    QSignalSpy saved(&installation, &Installation::saved);
    outside::holdWrites();
    client.setApplicationId(QStringLiteral("app-1"), QStringLiteral("key-1"));
    installation.setBadge(5);
    installation.saveInBackground();
    bool registered = false;
    client.setOnDeviceToken([&registered](const QByteArray&) { registered = true; });
    client.registerForRemoteNotifications(PushClient::Badge); // its token comes a turn later
    // QTRY_VERIFY runs the event loop, so the token arrives while writes are still held.
    QTRY_VERIFY(registered);
    // Work asked for by an object that is gone by the release is dropped.
    bool ranForGone = false;
    auto* gone = new QObject;
    // Work tied to an object that is destroyed before the release is dropped, which ranForGone
    // confirms after the release.
    outside::afterWritesReleased(gone, [&ranForGone] { ranForGone = true; });
    delete gone;
    QVERIFY(!QFile::exists(client.filePath()));
    QVERIFY(!QFile::exists(installation.filePath()));
    QCOMPARE(saved.count(), 0);

    outside::releaseWrites();
    QVERIFY(!outside::writesHeld());
    // The latest state of the client's file, and the installation as it was when its save was asked for.
    const QJsonObject stored = outside::readState(client.filePath());
    QCOMPARE(stored.value(QStringLiteral("applicationId")).toString(), QStringLiteral("app-1"));
    QCOMPARE(stored.value(QStringLiteral("registeredTypes")).toInt(), int(PushClient::Badge));
    QCOMPARE(stored.value(QStringLiteral("deviceToken")).toString(), QString::fromLatin1(client.deviceToken().toHex()));
    // QTRY allows saved to be emitted on a later turn after the release.
    QTRY_COMPARE(saved.count(), 1);
    QCOMPARE(outside::readState(installation.filePath()).value(QStringLiteral("badge")).toInt(), 5);
    QVERIFY(!ranForGone);

    // Released, a save writes at once.
    client.setApplicationId(QStringLiteral("app-2"), QStringLiteral("key-2"));
    QCOMPARE(outside::readState(client.filePath()).value(QStringLiteral("applicationId")).toString(),
             QStringLiteral("app-2"));
}

void TestPushClient::init() {
    outside::releaseWrites(); // no hold left over from a failed test
    // Undoes the failure switch that registrationFailure sets, so later registrations deliver
    // tokens.
    qunsetenv("CITYPORTAL_PUSH_FAIL");
    // Without either file, every PushClient starts with no stored token, badge or fields.
    QFile::remove(dataLocation() + QStringLiteral("/push-client.json"));
    QFile::remove(dataLocation() + QStringLiteral("/push-installation.json"));
    OutsideCalls::clear();
}

void TestPushClient::installationSaveReachesFile_data() {
    QTest::addColumn<bool>("background");
    QTest::addColumn<int>("badgeInFile");
    QTest::addColumn<QString>("journalEntry");
    // In the background the record is taken as it is at the call; eventually, as it is a turn later.
    QTest::newRow("in background") << true << 3 << QStringLiteral("push.installation.saveInBackground");
    QTest::newRow("eventually") << false << 4 << QStringLiteral("push.installation.saveEventually");
}

// The badge is 3 at the save call and 4 right after it. saveInBackground stores 3 while
// saveEventually stores 4. saveCount stays 0 until the event loop runs and then becomes 1, with
// one saved signal. The clear just before the save leaves only the save entry and the later badge
// change in the journal.
void TestPushClient::installationSaveReachesFile() {
    QFETCH(bool, background);
    QFETCH(int, badgeInFile);
    QFETCH(QString, journalEntry);

    PushClient client;
    Installation& installation = client.currentInstallation();
    QCOMPARE(installation.filePath(), dataLocation() + QStringLiteral("/push-installation.json"));
    const QByteArray token = QByteArray::fromHex("00ff10203040506070");
    // The token bytes are stored as lower-case hex, so the file must hold "00ff10203040506070".
    installation.setDeviceTokenFromData(token);
    installation.setValue(QStringLiteral("portaluid"), QStringLiteral("17"));
    installation.setBadge(3);
    QSignalSpy saved(&installation, &Installation::saved);
    OutsideCalls::clear();
    if (background)
        installation.saveInBackground();
    else
        installation.saveEventually();
    installation.setBadge(4);
    QCOMPARE(installation.saveCount(), 0);
    QTRY_COMPARE(installation.saveCount(), 1);
    QCOMPARE(saved.count(), 1);

    const QJsonObject stored = outside::readState(installation.filePath());
    QCOMPARE(stored.value(QStringLiteral("badge")).toInt(), badgeInFile);
    QCOMPARE(stored.value(QStringLiteral("deviceToken")).toString(), QStringLiteral("00ff10203040506070"));
    QCOMPARE(stored.value(QStringLiteral("fields")).toObject().value(QStringLiteral("portaluid")).toString(),
             QStringLiteral("17"));
    QCOMPARE(OutsideCalls::entries(), (QStringList{journalEntry, QStringLiteral("push.installation.badge 4")}));
}

// Twenty saves of alternating kinds each count once, and the file ends with badge 20. The mixed
// saves are therefore applied in the order they were asked for.
void TestPushClient::savesKeepTheirOrder() {
    PushClient client;
    Installation& installation = client.currentInstallation();
    for (int badge = 1; badge <= 20; ++badge) {
        installation.setBadge(badge);
        if (badge % 2)
            installation.saveInBackground();
        else
            installation.saveEventually();
    }
    QTRY_COMPARE(installation.saveCount(), 20);
    QCOMPARE(outside::readState(installation.filePath()).value(QStringLiteral("badge")).toInt(), 20);
}

// A new PushClient reads push-installation.json back: the token, the badge and a Chinese custom
// field all return. saveCount is not restored and starts at 0.
void TestPushClient::installationIsReadBackAtStart() {
    {
        PushClient client;
        Installation& installation = client.currentInstallation();
        installation.setDeviceTokenFromData("\x01\x02\x03");
        installation.setBadge(5);
        installation.setValue(QStringLiteral("portaluname"), QStringLiteral("张三"));
        installation.saveInBackground();
        QTRY_COMPARE(installation.saveCount(), 1);
    }
    PushClient restarted;
    const Installation& installation = restarted.currentInstallation();
    QCOMPARE(installation.deviceToken(), QByteArray("\x01\x02\x03"));
    QCOMPARE(installation.badge(), 5);
    QCOMPARE(installation.value(QStringLiteral("portaluname")).toString(), QStringLiteral("张三"));
    QCOMPARE(installation.saveCount(), 0);
}

// Each setter journals one entry: setBadge with its value, and setValue with the field name,
// including the call that removes a field. The markup in the value is stored as given.
void TestPushClient::badgeAndCustomFields() {
    PushClient client;
    Installation& installation = client.currentInstallation();
    QCOMPARE(installation.badge(), 0);
    QVERIFY(installation.customFields().isEmpty());

    installation.setBadge(12);
    installation.setValue(QStringLiteral("portaluid"), QStringLiteral("42"));
    installation.setValue(QStringLiteral("portaluname"), QStringLiteral("<b>李四</b>"));
    QCOMPARE(installation.badge(), 12);
    QCOMPARE(installation.value(QStringLiteral("portaluid")), QVariant(QStringLiteral("42")));
    QCOMPARE(installation.value(QStringLiteral("portaluname")), QVariant(QStringLiteral("<b>李四</b>")));

    // A missing value removes the field instead of storing a null.
    installation.setValue(QStringLiteral("portaluid"), QVariant());
    QVERIFY(!installation.value(QStringLiteral("portaluid")).isValid());
    QCOMPARE(installation.customFields().keys(), QStringList{QStringLiteral("portaluname")});
    installation.setBadge(0);
    QCOMPARE(installation.badge(), 0);

    QCOMPARE(
        OutsideCalls::entries(),
        (QStringList{QStringLiteral("push.installation.badge 12"), QStringLiteral("push.installation.set portaluid"),
                     QStringLiteral("push.installation.set portaluname"),
                     QStringLiteral("push.installation.set portaluid"), QStringLiteral("push.installation.badge 0")}));
    // Nothing is written until the app asks for a save.
    QVERIFY(!QFile::exists(installation.filePath()));
}

// registeredTypes is the OR of the flags: Badge | Sound | Alert gives 7, while in
// deviceTokenIsKeptAcrossRuns Alert alone gives 4 and Badge gives 1. The token is
// kDeviceTokenBytes long and not all zero. It is kept as deviceToken and written as hex alongside
// the types.
void TestPushClient::registrationDeliversDeviceToken() {
    PushClient client;
    QList<QByteArray> tokens;
    int failures = 0;
    client.setOnDeviceToken([&tokens](const QByteArray& token) { tokens.append(token); });
    client.setOnRegistrationFailure([&failures](int, const QString&) { ++failures; });

    client.registerForRemoteNotifications(PushClient::Badge | PushClient::Sound | PushClient::Alert);
    QCOMPARE(client.registeredTypes(), 7);
    QCOMPARE(OutsideCalls::entries(), QStringList{QStringLiteral("push.register 7")});
    QVERIFY(tokens.isEmpty()); // the answer comes on a later turn
    QTRY_COMPARE(tokens.size(), 1);
    QCOMPARE(failures, 0);
    QCOMPARE(tokens.first().size(), PushClient::kDeviceTokenBytes);
    QVERIFY(tokens.first() != QByteArray(PushClient::kDeviceTokenBytes, '\0'));
    QCOMPARE(client.deviceToken(), tokens.first());

    const QJsonObject stored = outside::readState(client.filePath());
    QCOMPARE(stored.value(QStringLiteral("deviceToken")).toString(), QString::fromLatin1(tokens.first().toHex()));
    QCOMPARE(stored.value(QStringLiteral("registeredTypes")).toInt(), 7);
}

// A second client, created after the first is destroyed, reads the token from push-client.json and
// delivers the same one even for different types. Deleting that file makes the next client create
// a different token.
void TestPushClient::deviceTokenIsKeptAcrossRuns() {
    QByteArray first;
    {
        PushClient client;
        client.setOnDeviceToken([&first](const QByteArray& token) { first = token; });
        client.registerForRemoteNotifications(PushClient::Alert);
        QTRY_VERIFY(!first.isEmpty());
    }
    PushClient restarted;
    QByteArray second;
    restarted.setOnDeviceToken([&second](const QByteArray& token) { second = token; });
    restarted.registerForRemoteNotifications(PushClient::Badge);
    QTRY_VERIFY(!second.isEmpty());
    QCOMPARE(second, first);
    QCOMPARE(OutsideCalls::entries(),
             (QStringList{QStringLiteral("push.register 4"), QStringLiteral("push.register 1")}));

    // A fresh installation of the app gets a token of its own.
    QFile::remove(restarted.filePath());
    PushClient reinstalled;
    QVERIFY(reinstalled.deviceToken() != first);
}

// With CITYPORTAL_PUSH_FAIL set to 1, registration journals as usual but reports failure on a
// later turn. There is exactly one failure call, with kRegistrationUnavailable (3010) and a
// non-empty message, and no token.
void TestPushClient::registrationFailure() {
    qputenv("CITYPORTAL_PUSH_FAIL", "1");
    PushClient client;
    int tokens = 0;
    QList<int> codes;
    QString message;
    client.setOnDeviceToken([&tokens](const QByteArray&) { ++tokens; });
    client.setOnRegistrationFailure([&](int code, const QString& text) {
        codes.append(code);
        message = text;
    });
    client.registerForRemoteNotifications(7);
    QVERIFY(codes.isEmpty());
    QTRY_COMPARE(codes, QList<int>{PushClient::kRegistrationUnavailable});
    QCOMPARE(codes.first(), 3010);
    QVERIFY(!message.isEmpty());
    QCOMPARE(tokens, 0);
    QCOMPARE(OutsideCalls::entries(), QStringList{QStringLiteral("push.register 7")});
}

// Each trackAppOpened call counts once and journals once, and lastAppOpened holds the latest
// options, so the second, empty map leaves it empty. applicationId and appOpenedCount reach the
// client file.
void TestPushClient::configureAndAppOpened() {
    PushClient client;
    client.setApplicationId(QStringLiteral("appid0123456789"), QStringLiteral("clientkey0123456789"));
    const QVariantMap launch{{QStringLiteral("fid"), 2}, {QStringLiteral("tid"), QStringLiteral("99")}};
    client.trackAppOpened(launch);
    client.trackAppOpened({});

    QCOMPARE(client.applicationId(), QStringLiteral("appid0123456789"));
    QCOMPARE(client.clientKey(), QStringLiteral("clientkey0123456789"));
    QCOMPARE(client.appOpenedCount(), 2);
    QVERIFY(client.lastAppOpened().isEmpty());
    QCOMPARE(OutsideCalls::entries(), (QStringList{QStringLiteral("push.configure"), QStringLiteral("push.appOpened"),
                                                   QStringLiteral("push.appOpened")}));
    const QJsonObject stored = outside::readState(client.filePath());
    QCOMPARE(stored.value(QStringLiteral("applicationId")).toString(), QStringLiteral("appid0123456789"));
    QCOMPARE(stored.value(QStringLiteral("appOpenedCount")).toInt(), 2);
}

// The alert text comes from aps.alert when that is text, from aps.alert.body when it is an object,
// and otherwise from a top-level alert; aps wins when both exist. No alert, an empty payload, or
// an aps that is not a map gives empty text and no banner.
void TestPushClient::handlePushShowsBanner_data() {
    QTest::addColumn<QVariantMap>("payload");
    QTest::addColumn<QString>("title");
    const auto aps = [](const QVariant& alert) { return QVariantMap{{QStringLiteral("alert"), alert}}; };
    QTest::newRow("aps alert text") << QVariantMap{{QStringLiteral("aps"), aps(QStringLiteral("新回复"))},
                                                   {QStringLiteral("tid"), QStringLiteral("5")}}
                                    << QStringLiteral("新回复");
    QTest::newRow("aps alert object")
        << QVariantMap{{QStringLiteral("aps"), aps(QVariantMap{{QStringLiteral("body"), QStringLiteral("正文")}})}}
        << QStringLiteral("正文");
    QTest::newRow("top-level alert") << QVariantMap{{QStringLiteral("alert"), QStringLiteral("顶层")}}
                                     << QStringLiteral("顶层");
    QTest::newRow("aps wins") << QVariantMap{{QStringLiteral("aps"), aps(QStringLiteral("a"))},
                                             {QStringLiteral("alert"), QStringLiteral("b")}}
                              << QStringLiteral("a");
    QTest::newRow("markup stays text") << QVariantMap{{QStringLiteral("alert"), QStringLiteral("<b>x</b>")}}
                                       << QStringLiteral("<b>x</b>");
    QTest::newRow("no alert") << QVariantMap{{QStringLiteral("aps"), QVariantMap{{QStringLiteral("badge"), 1}}}}
                              << QString();
    QTest::newRow("empty payload") << QVariantMap{} << QString();
    QTest::newRow("aps not an object") << QVariantMap{{QStringLiteral("aps"), QStringLiteral("x")}} << QString();
}

// Every payload journals "push.handle" and becomes lastPush, even when no banner is made. A banner
// carries the alert as its title, with no message and type Message. Its bannerTitle label uses
// PlainText, so markup shows literally.
void TestPushClient::handlePushShowsBanner() {
    QFETCH(QVariantMap, payload);
    QFETCH(QString, title);

    Window window;
    window.makeKeyAndVisible();
    PushClient client;
    NotificationBanner* banner = client.handlePush(payload, &window);
    QCOMPARE(OutsideCalls::entries(), QStringList{QStringLiteral("push.handle")});
    QCOMPARE(client.lastPush(), payload);
    QCOMPARE(PushClient::alertText(payload), title);
    if (title.isEmpty()) {
        QVERIFY(!banner);
        QVERIFY(NotificationBanner::all(&window).isEmpty());
        return;
    }
    QVERIFY(banner);
    QCOMPARE(banner->title(), title);
    QVERIFY(banner->message().isEmpty());
    QCOMPARE(banner->type(), NotificationBanner::Type::Message);
    // QTRY allows the banner to become the window's current one only after the event loop runs.
    QTRY_COMPARE(NotificationBanner::current(&window), banner);
    auto* label = qobject_cast<QLabel*>(uitest::findByName(banner, QStringLiteral("bannerTitle")));
    QVERIFY(label);
    QCOMPARE(label->text(), title);
    QCOMPARE(label->textFormat(), Qt::PlainText);
}

// shared() returns one client, and that client's installation is a single object too.
void TestPushClient::sharedClientIsOne() {
    QCOMPARE(&PushClient::shared(), &PushClient::shared());
    QCOMPARE(&PushClient::shared().currentInstallation(), &PushClient::shared().currentInstallation());
}

QTEST_MAIN(TestPushClient)
#include "tst_push_client.moc"
