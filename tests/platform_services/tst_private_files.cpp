#include "platform/services/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "EnvScope.h"

namespace {

// The file's permission bits as the system keeps them; -1 when it cannot be read.
int modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

bool makeFolder(const QString& path, mode_t mode) {
    return ::mkdir(QFile::encodeName(path).constData(), mode) == 0 &&
           ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

bool makeFile(const QString& path, const QByteArray& bytes, mode_t mode) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class PrivateFilesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString& name) const { return m_dir->filePath(name); }

private Q_SLOTS:
    void initTestCase() {
        // The usual desktop mask, under which a plain write makes 0644 files and 0755 folders.
        ::umask(022);
    }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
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
        QCOMPARE(modeOf(path("sub")), 0755);
        QCOMPARE(contentOf(path("open")), QByteArray("a"));
    }

    void dataLocationIsCreatedPrivate() {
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
        QVERIFY(!platform::makePrivateFolder(QString()));
        QCOMPARE(modeOf(blocker), 0644);
    }

    void writesPrivateFiles_data() {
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
        QCOMPARE(modeOf(m_dir->path()), 0755);
    }

    void writeBelowAFileFails() {
        const QString blocker = path(QStringLiteral("blocker"));
        QVERIFY(makeFile(blocker, "a file where a folder should be", 0644));
        QString error;
        QVERIFY(!platform::writePrivateFile(blocker + QStringLiteral("/state.json"), "{}", &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(contentOf(blocker), QByteArray("a file where a folder should be"));
    }
};

QTEST_GUILESS_MAIN(PrivateFilesTest)
#include "tst_private_files.moc"
