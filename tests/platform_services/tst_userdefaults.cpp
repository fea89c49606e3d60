/*
 * Tests platform::UserDefaults, a key-value store kept in one JSON file, both through its public
 * calls and by reading that file directly. init() gives each test function a fresh temporary
 * folder. Most tests write through one store and then check three things: the same instance, the
 * same instance after reload(), and a second store opened on the same path. That covers both what
 * is held in memory and what reached the disk. The helpers parse the file, plant raw bytes in it
 * and report permission bits, so tests can set up damaged or odd files and inspect what the store
 * wrote.
 */
#include "platform/services/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

#include <sys/stat.h>

#include "OddFiles.h"

using platform::UserDefaults;

// Lets QMetaType::Type be used as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(QMetaType::Type)

class UserDefaultsTest : public QObject {
    Q_OBJECT

private:
    // Every test uses the same file name inside its own temporary folder, so tests cannot see each
    // other's stores.
    QString storePath() const { return m_dir->filePath(QStringLiteral("userdefaults.json")); }

    // Returns an empty object when the file is missing, cannot be opened or is not valid JSON. It
    // also returns an empty object when the top level is an array, since document.object() gives
    // {} then.
    static QJsonObject readFileObject(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Zero-initialised so the check below reads a defined value even when parsing succeeds.
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        return error.error == QJsonParseError::NoError ? document.object() : QJsonObject();
    }

    // Truncates so the planted bytes replace any earlier store completely; an empty array leaves a
    // zero-length file.
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // The permission bits of the file as the system keeps them; -1 when it cannot be read.
    static int modeOf(const QString& path) {
        // stat follows links, so for a symlink this reports the mode of the file linked to.
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return -1;
        // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
        // file-type bits, so a plain private file reads as 0600.
        return int(st.st_mode & 07777);
    }

    // Replaced in init() before each test; resetting the pointer destroys the previous
    // QTemporaryDir and removes its folder.
    std::unique_ptr<QTemporaryDir> m_dir;

private Q_SLOTS:
    void init() {
        // QTest calls init() before every test function and every data row, so no store file
        // carries over between rows.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // Each row pairs a value with the metatype it must come back as, which shows the store does
    // not collapse kinds into one another.
    void typedValuesSurviveReload_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QMetaType::Type>("storedType");

        QTest::newRow("text") << QVariant(QStringLiteral("中文 text")) << QMetaType::QString;
        QTest::newRow("empty text") << QVariant(QStringLiteral("")) << QMetaType::QString;
        // "12" must stay a QString and not be read back as an integer, even though it parses as
        // one.
        QTest::newRow("digits as text stay text") << QVariant(QStringLiteral("12")) << QMetaType::QString;
        QTest::newRow("integer") << QVariant(qint64(42)) << QMetaType::LongLong;
        QTest::newRow("negative") << QVariant(qint64(-7)) << QMetaType::LongLong;
        // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly. A store that passed
        // integers through doubles would read back 2^53, so this row catches that.
        QTest::newRow("integer beyond 2^53") << QVariant(qint64(9007199254740993)) << QMetaType::LongLong;
        QTest::newRow("int64 min") << QVariant(std::numeric_limits<qint64>::min()) << QMetaType::LongLong;
        QTest::newRow("double") << QVariant(12345.67) << QMetaType::Double;
        // 3.0 must stay Double and not turn into LongLong just because it is a whole number.
        QTest::newRow("whole double stays double") << QVariant(3.0) << QMetaType::Double;
        QTest::newRow("small double") << QVariant(0.1) << QMetaType::Double;
        QTest::newRow("bool true") << QVariant(true) << QMetaType::Bool;
        QTest::newRow("bool false") << QVariant(false) << QMetaType::Bool;
        QTest::newRow("date with offset")
            << QVariant(QDateTime(QDate(2014, 3, 5), QTime(13, 45, 7, 123), Qt::OffsetFromUTC, 8 * 3600))
            << QMetaType::QDateTime;
        QTest::newRow("date utc") << QVariant(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC))
                                  << QMetaType::QDateTime;
        QTest::newRow("date local") << QVariant(QDateTime(QDate(2020, 7, 1), QTime(8, 0, 0, 5), Qt::LocalTime))
                                    << QMetaType::QDateTime;
    }

    void typedValuesSurviveReload() {
        QFETCH(QVariant, value);
        QFETCH(QMetaType::Type, storedType);
        // The other key written below checks that setting one key leaves a different key intact.
        const QString key = QStringLiteral("key");

        UserDefaults store(storePath());
        store.setObject(key, value);
        store.setString(QStringLiteral("other"), QStringLiteral("kept"));

        // The same checks run against three sources, so a value that survives only in memory or
        // only on disk fails.
        const auto check = [&](const UserDefaults& s) {
            const QVariant read = s.object(key);
            QCOMPARE(read.metaType().id(), int(storedType));
            QCOMPARE(read, value);
            // QDateTime equality compares instants only, so an offset lost on the way would still
            // pass QCOMPARE. The offset is compared on its own here.
            if (storedType == QMetaType::QDateTime) {
                QCOMPARE(read.toDateTime().toMSecsSinceEpoch(), value.toDateTime().toMSecsSinceEpoch());
                QCOMPARE(read.toDateTime().offsetFromUtc(), value.toDateTime().offsetFromUtc());
            }
            QVERIFY(s.contains(key));
            QCOMPARE(s.stringForKey(QStringLiteral("other")), QStringLiteral("kept"));
        };

        check(store);
        store.reload();
        check(store);
        const UserDefaults second(storePath());
        check(second);
    }

    void fileKeepsTheKindOfEachValue() {
        UserDefaults store(storePath());
        // 9223372036854775807 is the largest qint64. The file must hold it as the decimal string
        // below, since a JSON number would lose precision as a double.
        store.setInteger(QStringLiteral("big"), 9223372036854775807);
        store.setDate(QStringLiteral("local"), QDateTime(QDate(2020, 7, 1), QTime(8, 0, 0, 5), Qt::LocalTime));
        store.setDate(QStringLiteral("east"),
                      QDateTime(QDate(2014, 3, 5), QTime(13, 45, 7, 123), Qt::OffsetFromUTC, 8 * 3600));
        store.setObject(QStringLiteral("price"), 12345.67);
        // Each entry on disk is an object with a "value" member; integers and dates are written as
        // strings.
        const QJsonObject file = readFileObject(storePath());

        // Integers keep all 64 bits; dates are ISO-8601 with milliseconds and an offset.
        QCOMPARE(file.value(QStringLiteral("big")).toObject().value(QStringLiteral("value")).toString(),
                 QStringLiteral("9223372036854775807"));
        QCOMPARE(file.value(QStringLiteral("east")).toObject().value(QStringLiteral("value")).toString(),
                 QStringLiteral("2014-03-05T13:45:07.123+08:00"));
        const QString local = file.value(QStringLiteral("local")).toObject().value(QStringLiteral("value")).toString();
        // The hour, minute and offset of a local time depend on the machine's zone, so only the
        // date, seconds and milliseconds are pinned down. The zone may be written as Z or as
        // ±hh:mm.
        QVERIFY2(QRegularExpression(QStringLiteral("^2020-07-01T\\d\\d:\\d\\d:00\\.005(Z|[+-]\\d\\d:\\d\\d)$"))
                     .match(local)
                     .hasMatch(),
                 qPrintable(local));
        // Doubles stay JSON numbers in the file, unlike integers.
        QCOMPARE(file.value(QStringLiteral("price")).toObject().value(QStringLiteral("value")).toDouble(), 12345.67);
    }

    // Every integer width comes back as qint64, and every floating kind comes back as double.
    void numbersOfAnyTypeAreKeptAsInt64OrDouble_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("int") << QVariant(int(-5)) << QVariant(qint64(-5));
        // 4000000000 does not fit in int but fits in qint64, so it is kept exactly.
        QTest::newRow("uint") << QVariant(uint(4000000000u)) << QVariant(qint64(4000000000));
        QTest::newRow("short") << QVariant::fromValue(short(12)) << QVariant(qint64(12));
        QTest::newRow("unsigned char") << QVariant::fromValue(static_cast<unsigned char>(200)) << QVariant(qint64(200));
        QTest::newRow("long") << QVariant::fromValue(long(-123456789)) << QVariant(qint64(-123456789));
        QTest::newRow("qulonglong in range") << QVariant(qulonglong(77)) << QVariant(qint64(77));
        // ULLONG_MAX (18446744073709551615) is above the qint64 maximum. It is kept as the double
        // nearest to it instead of wrapping to a negative number.
        QTest::newRow("qulonglong beyond int64")
            << QVariant(std::numeric_limits<qulonglong>::max())
            << QVariant(static_cast<double>(std::numeric_limits<qulonglong>::max()));
        // Widening 0.1f directly would give 0.10000000149011612. Expecting 0.1 requires the
        // float's short decimal form to be kept.
        QTest::newRow("float keeps its short form") << QVariant(0.1f) << QVariant(0.1);
        // A QJsonValue parsed from "[12]" holds a double internally, yet it must come back as the
        // integer 12.
        QTest::newRow("json integer") << QVariant(QJsonDocument::fromJson("[12]").array().at(0))
                                      << QVariant(qint64(12));
        QTest::newRow("json double") << QVariant(QJsonValue(2.5)) << QVariant(2.5);
        QTest::newRow("json text") << QVariant(QJsonValue(QStringLiteral("a"))) << QVariant(QStringLiteral("a"));
        QTest::newRow("json bool") << QVariant(QJsonValue(true)) << QVariant(true);
        // A bare QDate is stored as a date-time at the start of that day in local time.
        QTest::newRow("date only") << QVariant(QDate(2014, 1, 2)) << QVariant(QDate(2014, 1, 2).startOfDay());
    }

    void numbersOfAnyTypeAreKeptAsInt64OrDouble() {
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        UserDefaults store(storePath());
        store.setObject(QStringLiteral("n"), value);
        store.reload();
        const QVariant read = store.object(QStringLiteral("n"));
        // Comparing metatypes first keeps a value that compares equal across types, such as 12.0
        // against 12, from passing.
        QCOMPARE(read.metaType(), expected.metaType());
        QCOMPARE(read, expected);
    }

    // Each row is a kind of "nothing"; passing it to setObject must delete the key. A null QString
    // removes the key here, while an empty "" was stored as text above.
    void removingValues_data() {
        QTest::addColumn<QVariant>("removal");
        QTest::newRow("invalid variant") << QVariant();
        QTest::newRow("null pointer") << QVariant::fromValue(nullptr);
        QTest::newRow("null text") << QVariant(QString());
        QTest::newRow("invalid date") << QVariant(QDateTime());
        QTest::newRow("json null") << QVariant(QJsonValue(QJsonValue::Null));
        QTest::newRow("json undefined") << QVariant(QJsonValue(QJsonValue::Undefined));
    }

    void removingValues() {
        QFETCH(QVariant, removal);
        UserDefaults store(storePath());
        store.setString(QStringLiteral("a"), QStringLiteral("x"));
        store.setInteger(QStringLiteral("b"), 1);
        store.setObject(QStringLiteral("a"), removal);
        QVERIFY(!store.contains(QStringLiteral("a")));
        QVERIFY(!store.object(QStringLiteral("a")).isValid());
        store.reload();
        QVERIFY(!store.contains(QStringLiteral("a")));
        // The removal touches only key "a", and the sibling "b" survives the rewrite of the file.
        QCOMPARE(store.integerForKey(QStringLiteral("b")), 1);
        QVERIFY(!readFileObject(storePath()).contains(QStringLiteral("a")));
    }

    void removeObject() {
        UserDefaults store(storePath());
        store.setString(QStringLiteral("token"), QStringLiteral("t"));
        store.setInteger(QStringLiteral("userid"), 5);
        store.removeObject(QStringLiteral("token"));
        // Removing a key that was never stored must be harmless and must not disturb other keys.
        store.removeObject(QStringLiteral("never stored"));
        QVERIFY(!store.contains(QStringLiteral("token")));
        QVERIFY(store.stringForKey(QStringLiteral("token")).isNull());
        const UserDefaults second(storePath());
        QVERIFY(!second.contains(QStringLiteral("token")));
        QCOMPARE(second.integerForKey(QStringLiteral("userid")), 5);
    }

    void valuesOfUnsupportedTypesAreRefused() {
        UserDefaults store(storePath());
        store.setString(QStringLiteral("k"), QStringLiteral("before"));
        // Lists and maps are ignored entirely. The earlier text under "k" stays, and "m" is never
        // created.
        store.setObject(QStringLiteral("k"), QVariantList{1, 2});
        store.setObject(QStringLiteral("m"), QVariantMap{{QStringLiteral("a"), 1}});
        QCOMPARE(store.object(QStringLiteral("k")), QVariant(QStringLiteral("before")));
        QVERIFY(!store.contains(QStringLiteral("m")));
    }

    void readings_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("integer");

        const QString null;
        // Columns give the expected stringForKey and integerForKey results for each stored kind.
        QTest::newRow("text") << QVariant(QStringLiteral("abc")) << QStringLiteral("abc") << qint64(0);
        QTest::newRow("text with digits")
            << QVariant(QStringLiteral(" -12abc")) << QStringLiteral(" -12abc") << qint64(-12);
        QTest::newRow("empty text") << QVariant(QStringLiteral("")) << QStringLiteral("") << qint64(0);
        // Text with too many digits for qint64 saturates at its maximum instead of wrapping.
        QTest::newRow("huge text saturates")
            << QVariant(QStringLiteral("99999999999999999999")) << QStringLiteral("99999999999999999999")
            << std::numeric_limits<qint64>::max();
        QTest::newRow("integer") << QVariant(qint64(42)) << QStringLiteral("42") << qint64(42);
        QTest::newRow("negative integer") << QVariant(qint64(-9)) << QStringLiteral("-9") << qint64(-9);
        QTest::newRow("double") << QVariant(12345.67) << QStringLiteral("12345.67") << qint64(12345);
        // Doubles are cut toward zero, so -3.9 becomes -3 and not -4.
        QTest::newRow("negative double") << QVariant(-3.9) << QStringLiteral("-3.9") << qint64(-3);
        QTest::newRow("whole double") << QVariant(1.0) << QStringLiteral("1") << qint64(1);
        // 1e20 prints without an exponent. As an integer it exceeds the qint64 range and
        // saturates.
        QTest::newRow("large double") << QVariant(1e20) << QStringLiteral("100000000000000000000")
                                      << std::numeric_limits<qint64>::max();
        // Bools and dates have no text form, so they read as a null string, and as 0 for integers.
        QTest::newRow("bool") << QVariant(true) << null << qint64(0);
        QTest::newRow("date") << QVariant(QDateTime(QDate(2014, 1, 1), QTime(0, 0), Qt::UTC)) << null << qint64(0);
    }

    void readings() {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QFETCH(qint64, integer);
        UserDefaults store(storePath());
        store.setObject(QStringLiteral("k"), value);
        store.reload();
        const QString read = store.stringForKey(QStringLiteral("k"));
        QCOMPARE(read, text);
        // QCOMPARE treats null and empty strings as equal, so nullness is checked on its own.
        QCOMPARE(read.isNull(), text.isNull());
        QCOMPARE(store.integerForKey(QStringLiteral("k")), integer);
    }

    void absentKeyReadsAsNothing() {
        // Const on purpose: every read call here must work on a const store.
        const UserDefaults store(storePath());
        QVERIFY(!store.contains(QStringLiteral("userid")));
        QVERIFY(!store.object(QStringLiteral("userid")).isValid());
        QVERIFY(store.stringForKey(QStringLiteral("userid")).isNull());
        QCOMPARE(store.integerForKey(QStringLiteral("userid")), 0);
        // Reads must never create the file or its folder.
        QVERIFY(!QFile::exists(storePath())); // reading creates no file
    }

    void damagedFileReadsEmpty_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("garbage") << QByteArray("\x01\x02not json at all{{");
        QTest::newRow("truncated") << QByteArray(R"({"a": {"type": "text", "value": "x")");
        QTest::newRow("array") << QByteArray("[1, 2, 3]");
        QTest::newRow("empty file") << QByteArray();
        // Each entry is malformed in its own way: not an object, bad integer text, unparseable
        // date, bool as text, unknown type, non-string text value, and a missing type. All seven
        // must be dropped.
        QTest::newRow("entries of wrong shape")
            << QByteArray(R"({"a": 5, "b": {"type": "integer", "value": "12x"}, "c": {"type": "date", "value": "no"},
                             "d": {"type": "bool", "value": "yes"}, "e": {"type": "colour", "value": "red"},
                             "f": {"type": "text", "value": 3}, "g": {"value": "x"}})");
    }

    void damagedFileReadsEmpty() {
        QFETCH(QByteArray, contents);
        writeFile(storePath(), contents);
        UserDefaults store(storePath());
        // The keys cover the entries of the wrong-shape row. For the other rows nothing parses at
        // all, so every check must also fail for them.
        for (const char* key : {"a", "b", "c", "d", "e", "f", "g"})
            QVERIFY2(!store.contains(QString::fromLatin1(key)), key);
        // The next change writes a valid store again.
        store.setString(QStringLiteral("fresh"), QStringLiteral("v"));
        const UserDefaults second(storePath());
        QCOMPARE(second.stringForKey(QStringLiteral("fresh")), QStringLiteral("v"));
    }

    void goodEntriesSurviveADamagedNeighbour() {
        // An integer value must be a string, so the number 1.5 is rejected. Rejecting one entry
        // must not discard the others.
        writeFile(storePath(),
                  R"({"bad": {"type": "integer", "value": 1.5}, "good": {"type": "text", "value": "ok"}})");
        const UserDefaults store(storePath());
        QVERIFY(!store.contains(QStringLiteral("bad")));
        QCOMPARE(store.object(QStringLiteral("good")), QVariant(QStringLiteral("ok")));
    }

    void everyChangeReplacesTheFileWhole() {
        UserDefaults store(storePath());
        store.setString(QStringLiteral("first"), QStringLiteral("1"));

        // A reader that opened the file before a change keeps reading the complete earlier store: the
        // change renames a new file into place instead of rewriting the old one.
        QFile earlier(storePath());
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        // Twenty separate changes, each of which replaces the file, while the earlier handle stays
        // open.
        for (int i = 0; i < 20; ++i)
            store.setInteger(QStringLiteral("n%1").arg(i), i);
        // The handle still refers to the file that existed when it was opened, so only "first" is
        // visible through it.
        const QJsonObject before = QJsonDocument::fromJson(earlier.readAll()).object();
        QCOMPARE(before.keys(), QStringList{QStringLiteral("first")});

        const QJsonObject after = readFileObject(storePath());
        // 1 from the first change plus 20 integers gives 21 keys.
        QCOMPARE(after.size(), 21);
        // Nothing but the store is left behind in the folder.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("userdefaults.json")});
    }

    void clearForgetsMemoryAndFile() {
        UserDefaults store(storePath());
        store.setString(QStringLiteral("a"), QStringLiteral("x"));
        // clear() must empty both memory and the file. The reload and the fresh store below show
        // nothing comes back from disk.
        store.clear();
        QVERIFY(!store.contains(QStringLiteral("a")));
        store.reload();
        QVERIFY(!store.contains(QStringLiteral("a")));
        QVERIFY(!UserDefaults(storePath()).contains(QStringLiteral("a")));
    }

    void unwritableLocationKeepsWorkingInMemory() {
        const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
        // A regular file stands where the store's parent folder would be, so the store file cannot
        // be created beneath it.
        writeFile(blocker, "a file where a folder should be");
        UserDefaults store(blocker + QStringLiteral("/userdefaults.json"));
        store.setString(QStringLiteral("a"), QStringLiteral("x"));
        // The write fails on disk but the value stays readable in memory.
        QCOMPARE(store.stringForKey(QStringLiteral("a")), QStringLiteral("x"));
        // reload() reads the disk again, finds nothing, and so drops the value held only in
        // memory.
        store.reload();
        QVERIFY(!store.contains(QStringLiteral("a")));
    }

    void storeFileIsPrivate() {
        ::umask(022); // the usual desktop mask, under which a plain write makes 0644 files
        // A store left by an older version, open to every local user.
        writeFile(storePath(), R"({"userid": {"type": "integer", "value": "5"}})");
        // 0644, so a rewrite that kept the old mode would be caught.
        QVERIFY(QFile::setPermissions(storePath(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        UserDefaults store(storePath());
        // A readable but open file is still loaded; here the integer 5 is stored as text "5".
        QCOMPARE(store.integerForKey(QStringLiteral("userid")), 5);
        store.setString(QStringLiteral("token"), QStringLiteral("tok-1"));
        // Any change leaves the file at 0600 whatever the umask or the earlier mode.
        QCOMPARE(modeOf(storePath()), 0600);
        QCOMPARE(UserDefaults(storePath()).stringForKey(QStringLiteral("token")), QStringLiteral("tok-1"));

        // A first store in a folder that is not there yet.
        const QString fresh = m_dir->filePath(QStringLiteral("new/userdefaults.json"));
        // The "new" folder does not exist yet; the first change must create it as 0700 along with
        // a 0600 file.
        UserDefaults first(fresh);
        first.setInteger(QStringLiteral("userid"), 7);
        QCOMPARE(modeOf(fresh), 0600);
        QCOMPARE(modeOf(QFileInfo(fresh).path()), 0700);
    }

    // A link or a pipe where the store goes is neither read nor written through: the store starts empty,
    // and its first change puts a file of its own in the link's place; the file linked to stays as it was.
    void storeInPlaceOfALinkOrPipe_data() {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("link to a file elsewhere") << false;
        QTest::newRow("pipe") << true;
    }

    void storeInPlaceOfALinkOrPipe() {
        QFETCH(bool, pipe);
        QTemporaryDir elsewhere;
        const QString outside = elsewhere.filePath(QStringLiteral("other.json"));
        const QByteArray outsideContent = R"({"userid": {"type": "integer", "value": "666"}})";
        // The outside file holds a value and has a mode, and both must survive untouched.
        writeFile(outside, outsideContent);
        QVERIFY(pipe ? oddfiles::makePipe(storePath()) : oddfiles::makeLink(outside, storePath()));
        // Taken before the store is created, so the comparison at the end detects any chmod done
        // through the link.
        const int outsideMode = modeOf(outside);

        std::unique_ptr<UserDefaults> store;
        // Opening a pipe for reading can wait for a writer, so construction runs inside
        // oddfiles::endsInTime. It must return true for the test to go on.
        QVERIFY(oddfiles::endsInTime([&] { store = std::make_unique<UserDefaults>(storePath()); }, storePath()));
        // The 666 behind the link must not be read in.
        QVERIFY(!store->contains(QStringLiteral("userid")));
        store->setInteger(QStringLiteral("userid"), 7);
        QVERIFY(oddfiles::isRegularFile(storePath()));
        QCOMPARE(modeOf(storePath()), 0600);
        // A fresh store reads the new regular file, not the outside one.
        QCOMPARE(UserDefaults(storePath()).integerForKey(QStringLiteral("userid")), 7);
        QFile file(outside);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), outsideContent);
        QCOMPARE(modeOf(outside), outsideMode);
    }

    void dataLocationFollowsTheEnvironment() {
        // Saved so the variable can be put back for the rest of the process.
        const QByteArray saved = qgetenv("CITYPORTAL_DATA_DIR");
        const QString nested = m_dir->filePath(QStringLiteral("deep/er/data"));
        qputenv("CITYPORTAL_DATA_DIR", nested.toUtf8());
        const QString location = platform::dataLocation();
        // Everything is captured before the variable is restored, and compared only afterwards. A
        // failing QCOMPARE returns at once, so comparing earlier could leave the environment
        // changed.
        const bool exists = QDir(nested).exists();
        // An empty value must fall back to the standard per-application data folder.
        qputenv("CITYPORTAL_DATA_DIR", "");
        const QString fallback = platform::dataLocation();
        qputenv("CITYPORTAL_DATA_DIR", saved);

        // The nested folders did not exist beforehand, so dataLocation() has to create the whole
        // chain.
        QCOMPARE(location, nested);
        QVERIFY(exists);
        QCOMPARE(fallback, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    }

    void standardStoreLivesInTheDataLocation() {
        // The shared store lives in the real data location and not in the temporary folder.
        UserDefaults& store = UserDefaults::standard();
        // Every call returns the same instance.
        QCOMPARE(&store, &UserDefaults::standard());
        QCOMPARE(store.filePath(), QDir(platform::dataLocation()).filePath(QStringLiteral("userdefaults.json")));
        store.setString(QStringLiteral("isshowppt"), QStringLiteral("1"));
        // A second store on the same path sees the write, which shows the shared store saves to
        // disk right away.
        QCOMPARE(UserDefaults(store.filePath()).stringForKey(QStringLiteral("isshowppt")), QStringLiteral("1"));
        // Cleared so the key "isshowppt" does not linger in the shared store after the run.
        store.clear();
    }
};

// Runs the test object under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(UserDefaultsTest)
#include "tst_userdefaults.moc"
