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

    // The warm-up knows no text of a bench or a test: no four characters in a row of its material (past
    // ASCII: Chinese, punctuation, emoji) stand in any of their files, nor in the sample portal's.
    void materialIsGeneral() {
        const auto runsOfFour = [](const QString& text, QSet<QString>& into) {
            qsizetype run = 0;
            for (qsizetype i = 0; i < text.size(); ++i) {
                run = text.at(i).unicode() < 0x80 ? 0 : run + 1;
                if (run >= 4)
                    into.insert(text.mid(i - 3, 4));
            }
        };
        QSet<QString> material;
        for (const QString& text : readerwarmup::material())
            runsOfFour(text, material);
        // The frequency list alone brings a thousand.
        QVERIFY(material.size() >= 1000);

        QSet<QString> theirs;
        int files = 0;
        for (const char* folder : {"bench", "tests", "sample-portal"}) {
            QDirIterator it(QStringLiteral(PORTAL_SOURCE_DIR "/") + QLatin1String(folder), QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
                runsOfFour(QString::fromUtf8(file.readAll()), theirs);
                ++files;
            }
        }
        QVERIFY(files > 50);
        QVERIFY(!theirs.isEmpty());
        QStringList shared = QStringList(material.intersect(theirs).values());
        shared.sort();
        QVERIFY2(shared.isEmpty(), qPrintable(shared.join(QLatin1Char(' '))));
    }
};

QTEST_MAIN(TestReaderWarmUp)
#include "tst_reader_warm_up.moc"
