/*
 * Tests the private-file helpers: makeFilesPrivate, dataLocation with its CITYPORTAL_DATA_DIR
 * variable, anchorDataLocation, makePrivateFolder, writePrivateFile and readPrivateFile. Each test
 * gets a fresh temporary folder set to 0755 plus a second one that stands for places outside the
 * app's, and the umask is fixed at 022 so default modes are predictable. Modes are read and set
 * with raw stat, mkdir and chmod, so the checks do not depend on Qt's permission mapping. Links,
 * pipes and folders are planted where a file should be to check that writes replace them with a
 * regular 0600 file, that reads refuse them, that neither hangs, and that the path is logged.
 */
#include "platform/services/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "EnvScope.h"
#include "LogCapture.h"
#include "OddFiles.h"

namespace {

// The file's permission bits as the system keeps them; -1 when it cannot be read.
int modeOf(const QString& path) {
    // Masks with 07777 to drop the file-type bits, keeping the permission, setuid, setgid and
    // sticky bits.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// chmod follows mkdir because mkdir's mode is reduced by the umask: 0777 under 022 would come out
// as 0755.
bool makeFolder(const QString& path, mode_t mode) {
    return ::mkdir(QFile::encodeName(path).constData(), mode) == 0 &&
           ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Fails on a short write; the final chmod both undoes the umask and sets the mode of a file that
// already existed, which opening does not change.
bool makeFile(const QString& path, const QByteArray& bytes, mode_t mode) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// An unreadable or missing file gives an empty array, the same as an empty file.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class PrivateFilesTest : public QObject {
    Q_OBJECT

private:
    // Both folders are recreated in init for every test, which releases the previous test's
    // folders.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_outside; // a folder that is not the app's
    QString path(const QString& name) const { return m_dir->filePath(name); }

    // Puts `kind` at `at`: "link" (to a file outside, 0644), "dangling link" (to a name outside that
    // nothing has), "pipe" or "folder". Answers the outside file's path for the links.
    QString plant(const QString& kind, const QString& at) {
        // For "pipe" and "folder" this path is still returned although nothing is made there; for
        // "dangling link" the link points at it but it is never created.
        const QString outside = m_outside->filePath(QStringLiteral("outside.json"));
        if (kind == QLatin1String("link")) {
            if (!makeFile(outside, "{\"outside\": true}", 0644) || !oddfiles::makeLink(outside, at))
                return QString();
        } else if (kind == QLatin1String("dangling link")) {
            if (!oddfiles::makeLink(outside, at))
                return QString();
        } else if (kind == QLatin1String("pipe")) {
            if (!oddfiles::makePipe(at))
                return QString();
        } else if (!makeFolder(at, 0700)) {
            return QString();
        }
        return outside;
    }

private Q_SLOTS:
    void initTestCase() {
        // The usual desktop mask, under which a plain write makes 0644 files and 0755 folders.
        ::umask(022);
    }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_outside = std::make_unique<QTemporaryDir>();
        QVERIFY(m_outside->isValid());
        // Gives the existing parent a mode distinct from the 0700 the helpers are expected to give
        // the folders they create, so "left alone" can be told apart.
        QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755) == 0);
    }

    // Files written open by an older version are narrowed to 0600; private ones and folders stay.
    void filesOfAFolderAreNarrowed() {
        QVERIFY(makeFile(path("open"), "a", 0644));
        QVERIFY(makeFile(path("shared"), "b", 0664));
        QVERIFY(makeFile(path("private"), "c", 0600));
        QVERIFY(makeFolder(path("sub"), 0755));
        QVERIFY(platform::makeFilesPrivate(m_dir->path()));
        QCOMPARE(modeOf(path("open")), 0600);
        QCOMPARE(modeOf(path("shared")), 0600);
        QCOMPARE(modeOf(path("private")), 0600);
        // Only files are narrowed; the 0755 subfolder keeps its mode.
        QCOMPARE(modeOf(path("sub")), 0755);
        QCOMPARE(contentOf(path("open")), QByteArray("a"));
    }

    // A relative folder is named absolutely, against the folder the app runs in, once for the run.
    void relativeDataLocationIsMadeAbsolute() {
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir->path()));
        // Restores the working folder on every exit, including an early return from a failed
        // QVERIFY.
        const auto back = qScopeGuard([&before] { QDir::setCurrent(before); });
        // Read back rather than taken from m_dir, so the expectation uses the same form of the
        // path that currentPath reports.
        const QString here = QDir::currentPath();
        EnvScope scope("CITYPORTAL_DATA_DIR", QStringLiteral("runs/x/data"));
        const QString expected = here + QStringLiteral("/runs/x/data");
        QCOMPARE(platform::dataLocation(), expected);
        QCOMPARE(modeOf(expected), 0700);

        // After anchoring, the environment holds the absolute path, so switching back to the old
        // working folder no longer changes the answer.
        platform::anchorDataLocation();
        QCOMPARE(qEnvironmentVariable("CITYPORTAL_DATA_DIR"), expected);
        QVERIFY(QDir::setCurrent(before));
        QCOMPARE(platform::dataLocation(), expected);
    }

    void dataLocationIsCreatedPrivate() {
        // Neither home nor anything below it exists yet; the call must create the whole chain.
        const QString data = path(QStringLiteral("home/share/data"));
        EnvScope scope("CITYPORTAL_DATA_DIR", data);
        QCOMPARE(platform::dataLocation(), data);
        QCOMPARE(modeOf(data), 0700);
        QCOMPARE(modeOf(path(QStringLiteral("home"))), 0700); // made here, so private too
        QCOMPARE(modeOf(m_dir->path()), 0755);                // already there: left alone
    }

    void openDataLocationIsTightened_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("0755") << 0755;
        QTest::newRow("0777") << 0777;
        QTest::newRow("0750") << 0750;
        // A folder narrower than 0700 is also set to exactly 0700, so 0500 gains owner write and
        // search.
        QTest::newRow("0500") << 0500;
    }

    void openDataLocationIsTightened() {
        QFETCH(int, mode);
        const QString data = path(QStringLiteral("data"));
        QVERIFY(makeFolder(data, mode_t(mode)));
        QCOMPARE(modeOf(data), mode);
        EnvScope scope("CITYPORTAL_DATA_DIR", data);
        QCOMPARE(platform::dataLocation(), data);
        QCOMPARE(modeOf(data), 0700);
    }

    void makePrivateFolderFailsWhereAFileIs() {
        const QString blocker = path(QStringLiteral("blocker"));
        QVERIFY(makeFile(blocker, "not a folder", 0644));
        QVERIFY(!platform::makePrivateFolder(blocker));
        QVERIFY(!platform::makePrivateFolder(blocker + QStringLiteral("/below")));
        // An empty path is refused too.
        QVERIFY(!platform::makePrivateFolder(QString()));
        // A failing call leaves the blocking file's mode as it was.
        QCOMPARE(modeOf(blocker), 0644);
    }

    void writesPrivateFiles_data() {
        // -1 means no file before; otherwise an old file with this mode is replaced, and a 0644 or
        // 0666 file must still come out as 0600.
        QTest::addColumn<int>("oldMode"); // -1: no file before
        QTest::newRow("new file") << -1;
        QTest::newRow("replaces an open 0644 file") << 0644;
        QTest::newRow("replaces a 0666 file") << 0666;
        QTest::newRow("replaces a 0600 file") << 0600;
    }

    void writesPrivateFiles() {
        QFETCH(int, oldMode);
        const QString file = path(QStringLiteral("settings.json"));
        if (oldMode >= 0)
            QVERIFY(makeFile(file, "{\"old\": true}", mode_t(oldMode)));
        QString error;
        QVERIFY(platform::writePrivateFile(file, "{\"token\": \"t\"}", &error));
        QVERIFY(error.isEmpty());
        QCOMPARE(modeOf(file), 0600);
        QCOMPARE(contentOf(file), QByteArray("{\"token\": \"t\"}"));
        // Nothing is left beside it.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.json"});
    }

    void writeCreatesMissingFoldersPrivate() {
        const QString file = path(QStringLiteral("new/inner/state.json"));
        QVERIFY(platform::writePrivateFile(file, "{}"));
        QCOMPARE(modeOf(file), 0600);
        QCOMPARE(modeOf(path(QStringLiteral("new/inner"))), 0700);
        QCOMPARE(modeOf(path(QStringLiteral("new"))), 0700);
        // Only the folders the write created are 0700; the existing parent stays 0755.
        QCOMPARE(modeOf(m_dir->path()), 0755);
    }

    void writeBelowAFileFails() {
        const QString blocker = path(QStringLiteral("blocker"));
        QVERIFY(makeFile(blocker, "a file where a folder should be", 0644));
        QString error;
        QVERIFY(!platform::writePrivateFile(blocker + QStringLiteral("/state.json"), "{}", &error));
        // A failed write must also report a non-empty error.
        QVERIFY(!error.isEmpty());
        QCOMPARE(contentOf(blocker), QByteArray("a file where a folder should be"));
    }

    // Whatever stands where the file goes, the write makes a regular private file there and never writes
    // through a link or into a pipe; what a link points to is left as it was.
    void writeReplacesWhatIsNotAFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a file outside") << "link";
        QTest::newRow("link to nothing") << "dangling link";
        QTest::newRow("pipe") << "pipe";
    }

    void writeReplacesWhatIsNotAFile() {
        QFETCH(QString, kind);
        const QString file = path(QStringLiteral("pending-payments.json"));
        // An empty answer means planting failed, which would make the rest of the test
        // meaningless.
        const QString outside = plant(kind, file);
        QVERIFY(!outside.isEmpty());
        const QByteArray outsideBefore = contentOf(outside);
        const int outsideMode = modeOf(outside);
        const LogCapture log;
        bool written = false;
        QString error;
        // Opening a pipe for writing can block until a reader appears, so the write is run under a
        // check that it ends in time.
        QVERIFY(oddfiles::endsInTime([&] { written = platform::writePrivateFile(file, "{\"orders\": []}", &error); },
                                     file));
        QVERIFY2(written, qPrintable(error));
        QVERIFY(oddfiles::isRegularFile(file));
        QCOMPARE(modeOf(file), 0600);
        QCOMPARE(contentOf(file), QByteArray("{\"orders\": []}"));
        // What the link pointed at keeps its content and mode.
        QCOMPARE(contentOf(outside), outsideBefore);
        QCOMPARE(modeOf(outside), outsideMode);
        // No file may appear in the outside folder; for the dangling link it must stay empty, so
        // the write may not create the link's target.
        QCOMPARE(QDir(m_outside->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 outsideBefore.isEmpty() ? QStringList() : QStringList{"outside.json"});
        // The log must name the path whose odd object was replaced; the joined log is printed if
        // it does not.
        QVERIFY2(log.lines().join(u'\n').contains(file), qPrintable(log.lines().join(u'\n')));
    }

    // A folder in the file's place cannot be replaced: the write fails and leaves it.
    void writeOverAFolderFails() {
        const QString file = path(QStringLiteral("settings.json"));
        QVERIFY(makeFolder(file, 0700));
        QString error;
        QVERIFY(!platform::writePrivateFile(file, "{}", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(QFileInfo(file).isDir());
        // A failed write must not leave a temporary or partial file beside the folder.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Only a regular file is read: a link is not followed, a pipe is not waited on, and each is logged.
    void readRefusesWhatIsNotAFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a file outside") << "link";
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("folder") << "folder";
    }

    void readRefusesWhatIsNotAFile() {
        QFETCH(QString, kind);
        const QString file = path(QStringLiteral("userdefaults.json"));
        QVERIFY(!plant(kind, file).isEmpty());
        const LogCapture log;
        // Starts as a present value, so the final !bytes proves the read answered an empty
        // optional rather than leaving it untouched.
        std::optional<QByteArray> bytes = QByteArray("unset");
        QVERIFY(oddfiles::endsInTime([&] { bytes = platform::readPrivateFile(file); }, file));
        QVERIFY(!bytes);
        QVERIFY2(log.lines().join(u'\n').contains(file), qPrintable(log.lines().join(u'\n')));
    }

    void readsRegularFiles() {
        const QString file = path(QStringLiteral("settings.json"));
        // A missing file reads as no value, not as empty content.
        QVERIFY(!platform::readPrivateFile(file)); // none yet
        // The 14-byte object repeated 5000 times gives 70000 bytes.
        const QByteArray content = QByteArray("{\"token\": \"t\"}").repeated(5000);
        QVERIFY(makeFile(file, content, 0600));
        QCOMPARE(platform::readPrivateFile(file), std::optional<QByteArray>(content));
        // The second argument limits the read to the first 10 bytes.
        QCOMPARE(platform::readPrivateFile(file, 10), std::optional<QByteArray>(content.left(10)));
        QVERIFY(makeFile(file, QByteArray(), 0600));
        // An existing empty file reads as an empty array, which differs from the missing-file
        // answer.
        QCOMPARE(platform::readPrivateFile(file), std::optional<QByteArray>(QByteArray()));
    }
};

// Runs with a QCoreApplication; nothing here needs a GUI.
QTEST_GUILESS_MAIN(PrivateFilesTest)
#include "tst_private_files.moc"
