/*
 * Tests platform::Device in two phases run by its own main(): first with no QGuiApplication, then
 * with one whose scale factor is forced to 2. Device takes its version and idiom from two
 * environment variables. It reads them at first use and again on reloadFromEnvironment, and
 * setters can override them. DeviceTest clears the variables and reloads before each slot, so
 * every slot starts from the defaults of 7.0, Phone and "Desktop". The order in main() matters:
 * the first phase must be the first use of Device, and the scale factor must be set before the
 * application is built.
 */
#include "platform/services/Device.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using platform::Device;

// Runs first, before any QGuiApplication exists and before any other use of Device.
class DeviceWithoutAppTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // main() set version 6.1 and the pad idiom; these results show Device read them with no
    // explicit reload.
    void environmentIsReadAtFirstUse() {
        // main() set these before the first use.
        QCOMPARE(Device::systemVersion(), 6.1);
        QCOMPARE(Device::idiom(), Device::Idiom::Pad);
        QVERIFY(Device::isBelowSystemVersion(7.0));
    }

    // No QGuiApplication exists yet, so there is no primary screen, and the scale reads as 1.0.
    void screenScaleWithoutApplicationIsOne() { QCOMPARE(Device::screenScale(), 1.0); }
};

class DeviceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each slot; clearing both variables and reloading discards values a previous slot
    // set.
    void init() {
        qunsetenv("CITYPORTAL_SYSTEM_VERSION");
        qunsetenv("CITYPORTAL_IDIOM");
        Device::reloadFromEnvironment();
    }

    void defaults() {
        QCOMPARE(Device::systemVersion(), 7.0);
        QCOMPARE(Device::idiom(), Device::Idiom::Phone);
        QCOMPARE(Device::modelName(), QStringLiteral("Desktop"));
    }

    void setters() {
        Device::setSystemVersion(5.1);
        Device::setIdiom(Device::Idiom::Pad);
        QCOMPARE(Device::systemVersion(), 5.1);
        QCOMPARE(Device::idiom(), Device::Idiom::Pad);
        Device::setIdiom(Device::Idiom::Phone);
        QCOMPARE(Device::idiom(), Device::Idiom::Phone);
    }

    void isBelowSystemVersion_data() {
        QTest::addColumn<double>("system");
        QTest::addColumn<double>("asked");
        QTest::addColumn<bool>("below");
        // The comparison is strict: an equal version is not below.
        QTest::newRow("7.0 vs 7.0") << 7.0 << 7.0 << false;
        QTest::newRow("7.0 vs 7.1") << 7.0 << 7.1 << true;
        QTest::newRow("7.0 vs 6.0") << 7.0 << 6.0 << false;
        QTest::newRow("6.1 vs 7.0") << 6.1 << 7.0 << true;
        QTest::newRow("8.0 vs 7.0") << 8.0 << 7.0 << false;
    }

    void isBelowSystemVersion() {
        QFETCH(double, system);
        QFETCH(double, asked);
        QFETCH(bool, below);
        Device::setSystemVersion(system);
        QCOMPARE(Device::isBelowSystemVersion(asked), below);
    }

    void environment_data() {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QByteArray>("idiom");
        QTest::addColumn<double>("expectedVersion");
        QTest::addColumn<Device::Idiom>("expectedIdiom");
        QTest::newRow("pad on 6.1") << QByteArray("6.1") << QByteArray("pad") << 6.1 << Device::Idiom::Pad;
        QTest::newRow("upper case, spaces") << QByteArray(" 8.0 ") << QByteArray("PAD") << 8.0 << Device::Idiom::Pad;
        QTest::newRow("phone") << QByteArray("7.1") << QByteArray("phone") << 7.1 << Device::Idiom::Phone;
        // Unparsable version text and an unknown idiom name each fall back to their own default.
        QTest::newRow("garbage falls back")
            << QByteArray("seven") << QByteArray("tablet") << 7.0 << Device::Idiom::Phone;
        QTest::newRow("empty falls back") << QByteArray("") << QByteArray("") << 7.0 << Device::Idiom::Phone;
        // A negative version is rejected like garbage, while the idiom in the same row still reads
        // as Pad.
        QTest::newRow("negative version falls back")
            << QByteArray("-1") << QByteArray("pad") << 7.0 << Device::Idiom::Pad;
    }

    void environment() {
        QFETCH(QByteArray, version);
        QFETCH(QByteArray, idiom);
        QFETCH(double, expectedVersion);
        QFETCH(Device::Idiom, expectedIdiom);
        qputenv("CITYPORTAL_SYSTEM_VERSION", version);
        qputenv("CITYPORTAL_IDIOM", idiom);
        // The compare below can only pass if the reload replaced this value.
        Device::setSystemVersion(1.0); // reloading drops what code set
        Device::reloadFromEnvironment();
        QCOMPARE(Device::systemVersion(), expectedVersion);
        QCOMPARE(Device::idiom(), expectedIdiom);
    }

    void screenScaleIsThePrimaryScreens() {
        // main() asked for a scale factor of 2 before creating the application.
        QVERIFY(QGuiApplication::primaryScreen() != nullptr);
        QCOMPARE(Device::screenScale(), 2.0);
    }

    // Leaves the environment and Device at their defaults after the last slot.
    void cleanupTestCase() {
        qunsetenv("CITYPORTAL_SYSTEM_VERSION");
        qunsetenv("CITYPORTAL_IDIOM");
        Device::reloadFromEnvironment();
    }
};

int main(int argc, char** argv) {
    qputenv("CITYPORTAL_SYSTEM_VERSION", "6.1");
    qputenv("CITYPORTAL_IDIOM", "pad");
    DeviceWithoutAppTest withoutApp;
    // qExec returns the number of failed tests; the two counts are summed and become the exit
    // status.
    int failures = QTest::qExec(&withoutApp, argc, argv);

    // Qt reads this variable when the application is constructed, so it must be set first.
    qputenv("QT_SCALE_FACTOR", "2");
    // Built only after the first phase, so that phase really ran without an application.
    QGuiApplication app(argc, argv);
    DeviceTest withApp;
    failures += QTest::qExec(&withApp, argc, argv);
    return failures;
}

#include "tst_device.moc"
