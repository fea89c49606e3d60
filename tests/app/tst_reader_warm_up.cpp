#include <QtTest>

#include "UiHelpers.h"
#include "app/AppDelegate.h"
#include "app/forum/ReaderWarmUp.h"
#include "app/forum/TextWorkers.h"
#include "core/Config.h"
#include "platform/screens/Window.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/Images.h"

// The first reader's fonts and pictures are made ready once per run, after the launch's first frame:
// the run is this one launch.
class TestReaderWarmUp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runsAfterTheFirstFrame() {
        platform::UserDefaults::standard().clear();
        platform::UserDefaults::standard().setString(QStringLiteral("isshowppt"), QStringLiteral("1"));
        Config::instance().reset();
        const QStringList pictures = {QStringLiteral("table_detailcellbg_w.png"), QStringLiteral("table_bg_w.png"),
                                      QStringLiteral("icon_imgplacebg.png")};
        QHash<QString, int> decodes;
        for (const QString& picture : pictures)
            decodes.insert(picture, platform::imageDecodeCount(picture));

        AppDelegate app;
        app.applicationDidFinishLaunchingWithOptions({});
        QSignalSpy frame(app.window(), &platform::Window::firstFramePainted);
        QVERIFY(!app.window()->hasPaintedFirstFrame());
        QVERIFY(!readerwarmup::hasStarted());
        QCOMPARE(textworkers::warmedWorkers(), 0);

        QVERIFY(testwait::forSignal(frame));
        QTRY_VERIFY(readerwarmup::isDone());
        QVERIFY(app.isLaunchFinished());
        QVERIFY(textworkers::warmedWorkers() > 0);
        // Each picture was decoded once, and a reader asking for it now finds it in the cache.
        for (const QString& picture : pictures) {
            QCOMPARE(platform::imageDecodeCount(picture), decodes.value(picture) + 1);
            QVERIFY(!platform::imageNamed(picture).isNull());
            QCOMPARE(platform::imageDecodeCount(picture), decodes.value(picture) + 1);
        }
    }
};

QTEST_MAIN(TestReaderWarmUp)
#include "tst_reader_warm_up.moc"
