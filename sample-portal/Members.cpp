/*
 * Keeps the sample portal's members in memory, read from a seed file plus a file of members added
 * since, and writes only the added ones back. reload fills m_members from the seed, then appends
 * each added member whose name is not already there, so m_members is what every lookup searches
 * and m_added is what saveAdded writes. Each change (add, a new password, a tguid, a balance)
 * edits the copy in m_members and, for an added member, the copy in m_added, then rewrites the
 * added file. Seed members change only in memory.
 */
#include "Members.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QtDebug>
#include <cmath>

namespace {

// Each character is drawn on its own from `alphabet`; bounded(n) gives 0 to n-1, so with kHex (16
// characters) every index is in range.
QString randomText(int length, QLatin1StringView alphabet) {
    QString out;
    out.reserve(length);
    for (int i = 0; i < length; ++i)
        out += QChar(alphabet.at(QRandomGenerator::global()->bounded(static_cast<int>(alphabet.size()))));
    return out;
}

const QLatin1StringView kHex("0123456789abcdef");
const QLatin1StringView kAlnum("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");

} // namespace

// The balance goes out as a decimal text with two digits of cents: 12345 cents gives "123.45", and
// 5 cents gives "0.05".
QJsonObject Member::toJson() const {
    return QJsonObject{
        {QStringLiteral("uid"), uid},
        {QStringLiteral("username"), username},
        {QStringLiteral("password"), password},
        {QStringLiteral("email"), email},
        {QStringLiteral("token"), token},
        {QStringLiteral("formhash"), formhash},
        {QStringLiteral("gid"), gid},
        {QStringLiteral("readaccess"), readaccess},
        {QStringLiteral("saltkey"), saltkey},
        {QStringLiteral("tguid"), tguid},
        {QStringLiteral("questionid"), questionid},
        {QStringLiteral("answer"), answer},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("balance"),
         QStringLiteral("%1.%2").arg(balanceCents / 100).arg(balanceCents % 100, 2, 10, QLatin1Char('0'))},
    };
}

std::optional<Member> Member::fromJson(const QJsonObject& o) {
    Member m;
    m.username = o.value(QStringLiteral("username")).toString();
    if (m.username.isEmpty())
        return std::nullopt;
    m.uid = o.value(QStringLiteral("uid")).toInteger();
    m.password = o.value(QStringLiteral("password")).toString();
    m.email = o.value(QStringLiteral("email")).toString();
    m.token = o.value(QStringLiteral("token")).toString();
    m.formhash = o.value(QStringLiteral("formhash")).toString();
    // toInteger(10) gives gid and readaccess the struct's default group 10 when the key is missing
    // or not an integer.
    m.gid = o.value(QStringLiteral("gid")).toInteger(10);
    m.readaccess = o.value(QStringLiteral("readaccess")).toInteger(10);
    m.saltkey = o.value(QStringLiteral("saltkey")).toString();
    m.tguid = o.value(QStringLiteral("tguid")).toInteger();
    m.questionid = static_cast<int>(o.value(QStringLiteral("questionid")).toInteger());
    m.answer = o.value(QStringLiteral("answer")).toString();
    m.phone = o.value(QStringLiteral("phone")).toString();
    // Read through QVariant so both a JSON number and a decimal text work. "123.45" becomes 123.45
    // * 100, rounded to 12345, so a double just below the cent does not lose it.
    m.balanceCents = std::llround(o.value(QStringLiteral("balance")).toVariant().toDouble() * 100.0);
    return m;
}

Members::Members(QString seedFile, QString addedFile)
    : m_seedFile(std::move(seedFile))
    , m_addedFile(std::move(addedFile)) {
    // reload runs with m_added still empty, so nothing from memory is carried into the first read.
    reload();
}

// Every failure gives an empty list: no path, a file that cannot be opened (a missing added file
// reads as no members), or bad JSON, which alone is logged. Records that fromJson rejects are
// skipped, and the rest are kept.
QList<Member> Members::readFile(const QString& path) {
    QList<Member> out;
    if (path.isEmpty())
        return out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning().noquote() << "sample portal:" << path << error.errorString();
        return out;
    }
    for (const QJsonValue& v : doc.object().value(QStringLiteral("members")).toArray()) {
        if (std::optional<Member> m = Member::fromJson(v.toObject()))
            out.append(*m);
    }
    return out;
}

void Members::reload() {
    // Without an added file the added members live only in m_added, so they are set aside before
    // the seed is read and put back afterwards. With an added file, that file is the source and is
    // read again.
    const QList<Member> keptInMemory = m_addedFile.isEmpty() ? m_added : QList<Member>();
    m_members = readFile(m_seedFile);
    m_added = m_addedFile.isEmpty() ? keptInMemory : readFile(m_addedFile);
    // byName searches m_members as it grows. A name already in the seed, or repeated among the
    // added members, therefore keeps its first record, and later records stay in m_added only.
    for (const Member& m : std::as_const(m_added)) {
        if (!byName(m.username))
            m_members.append(m);
    }
}

// These lookups are linear and return a copy of the first match, so changing the returned member
// does not change the store.
std::optional<Member> Members::byName(const QString& username) const {
    for (const Member& m : m_members) {
        if (m.username == username)
            return m;
    }
    return std::nullopt;
}

std::optional<Member> Members::byUid(qint64 uid) const {
    for (const Member& m : m_members) {
        if (m.uid == uid)
            return m;
    }
    return std::nullopt;
}

std::optional<Member> Members::byPhone(const QString& phone) const {
    // An empty phone matches nobody, so members without a phone are never found this way.
    if (phone.isEmpty())
        return std::nullopt;
    for (const Member& m : m_members) {
        if (m.phone == phone)
            return m;
    }
    return std::nullopt;
}

// Every record with this name is changed in both lists; the result only says whether m_members
// held the name.
bool Members::setPassword(const QString& username, const QString& password) {
    bool found = false;
    for (Member& m : m_members) {
        if (m.username == username) {
            m.password = password;
            found = true;
        }
    }
    for (Member& m : m_added) {
        if (m.username == username) {
            m.password = password;
            // The added file is rewritten once for each matching added record.
            if (!saveAdded())
                qWarning().noquote() << "sample portal: cannot write" << m_addedFile;
        }
    }
    return found;
}

namespace {
// Applies `change` to the member with that uid, in the store and in the added file when it is one of those.
template <typename Change> bool changeMember(QList<Member>& members, QList<Member>& added, qint64 uid, Change change) {
    bool found = false;
    for (Member& m : members) {
        if (m.uid == uid) {
            change(m);
            found = true;
        }
    }
    // Only m_members decides `found`; this pass keeps the copy that saveAdded writes in step.
    for (Member& m : added) {
        if (m.uid == uid)
            change(m);
    }
    return found;
}
} // namespace

bool Members::setTguid(qint64 uid, qint64 tguid) {
    const bool found = changeMember(m_members, m_added, uid, [tguid](Member& m) { m.tguid = tguid; });
    // The added file is rewritten even for a seed member, in which case its content does not
    // change.
    if (found && !saveAdded())
        qWarning().noquote() << "sample portal: cannot write" << m_addedFile;
    return found;
}

bool Members::setBalance(qint64 uid, qint64 balanceCents) {
    const bool found =
        changeMember(m_members, m_added, uid, [balanceCents](Member& m) { m.balanceCents = balanceCents; });
    if (found && !saveAdded())
        qWarning().noquote() << "sample portal: cannot write" << m_addedFile;
    return found;
}

std::optional<Member> Members::add(const QString& username, const QString& password, const QString& email) {
    if (username.isEmpty() || byName(username))
        return std::nullopt;
    // The new uid is one past the highest uid in the store, and never below 10001; an empty store
    // gives 10001.
    qint64 highest = 10000;
    for (const Member& m : std::as_const(m_members))
        highest = std::max(highest, m.uid);
    Member m;
    m.uid = highest + 1;
    m.username = username;
    m.password = password;
    m.email = email;
    // The new member gets a 32-character hex token, an 8-character hex form hash and an
    // 8-character alphanumeric salt key.
    m.token = randomText(32, kHex);
    m.formhash = randomText(8, kHex);
    m.saltkey = randomText(8, kAlnum);
    // The member goes into both lists, so lookups find it now and saveAdded writes it. A failed
    // write is only logged, and the member stays added in memory.
    m_members.append(m);
    m_added.append(m);
    if (!saveAdded())
        qWarning().noquote() << "sample portal: cannot write" << m_addedFile;
    return m;
}

// With no added file there is nothing to write, and that counts as success.
bool Members::saveAdded() const {
    if (m_addedFile.isEmpty())
        return true;
    QJsonArray list;
    for (const Member& m : m_added)
        list.append(m.toJson());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the previous added file whole.
    QSaveFile file(m_addedFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("members"), list}}).toJson(QJsonDocument::Indented));
    return file.commit();
}
