/*
 * Answers the sample portal's user-centre and private-message plugin functions from JSON files in
 * the data folder, and keeps later changes in memory. answer and favourite both call load first.
 * load reads the thread, profile and conversation files once and builds the people, thread and
 * conversation tables that the other methods look up. favourite, addFriend and send then change
 * that state in place. Each function checks the login with loggedIn, finds the member shown with
 * person, and wraps its result with plugin into a status, msg and activities object.
 */
#include "UserCentre.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

#include "Members.h"
#include "Paging.h"
#include "SamplePortal.h"

namespace {

// Gives Undefined both when the file cannot be opened and when it holds anything but a JSON
// object, so the callers' toObject() yields an empty object and the tables it would fill stay
// empty.
QJsonValue readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonValue(QJsonValue::Undefined);
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(QJsonValue::Undefined);
}

// Ids appear in the files both as strings and as numbers; a number such as 42 becomes "42", so
// both forms compare equal as hash keys. Anything else, including null or a missing key, gives an
// empty string, which callers treat as no id.
QString textOf(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toInteger());
    return QString();
}

// Every reply built here has this shape; activities is an object or an array, depending on the
// function.
QJsonObject plugin(int status, const QString& msg, const QJsonValue& activities) {
    return QJsonObject{
        {QStringLiteral("status"), status}, {QStringLiteral("msg"), msg}, {QStringLiteral("activities"), activities}};
}

const QString kLoginFirst = QStringLiteral("请登录后查看");

} // namespace

SampleUserCentre::SampleUserCentre(QString dataDir, const Members& members)
    : m_dataDir(std::move(dataDir))
    , m_members(members) {}

bool SampleUserCentre::handles(const QString& func) {
    static const QStringList funcs = {QStringLiteral("getuserinfo"), QStringLiteral("readmyinfo"),
                                      QStringLiteral("addfriend"),   QStringLiteral("getnotic"),
                                      QStringLiteral("readnotic"),   QStringLiteral("sendnotic")};
    return funcs.contains(func);
}

void SampleUserCentre::load() {
    // The files are read only once; later calls keep the in-memory changes made by favourite,
    // addFriend and send instead of reloading.
    if (m_loaded)
        return;
    m_loaded = true;
    const QDir dir(m_dataDir);

    // Every thread, newest first; their authors are people one can look at.
    const QJsonObject threadFile = readFile(dir.filePath(QStringLiteral("plugin/readtid.json"))).toObject();
    QList<QJsonObject> threads;
    const QJsonObject boards = threadFile.value(QStringLiteral("boards")).toObject();
    // The threads of every board are gathered first, then the default list; the stable sort keeps
    // that order between threads with equal createdAt.
    for (auto board = boards.begin(); board != boards.end(); ++board) {
        for (const QJsonValue& value : board.value().toArray())
            threads.append(value.toObject());
    }
    for (const QJsonValue& value : threadFile.value(QStringLiteral("default")).toArray())
        threads.append(value.toObject());
    // createdAt is compared as text, so it orders by time only while all stamps share one
    // fixed-width, most-significant-first format; a missing stamp is empty and sorts last.
    std::stable_sort(threads.begin(), threads.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value(QStringLiteral("createdAt")).toString() > b.value(QStringLiteral("createdAt")).toString();
    });
    for (const QJsonObject& thread : std::as_const(threads)) {
        const QString id = textOf(thread.value(QStringLiteral("id")));
        // A thread listed twice, say on a board and in default, is kept once, as its first copy
        // after sorting.
        if (id.isEmpty() || m_threads.contains(id))
            continue;
        m_threads.insert(id, thread);
        m_threadOrder.append(id);
        const QString uid = textOf(thread.value(QStringLiteral("authorid")));
        // Thread authors seed the people table, so they can be looked up without a member record
        // or profile; the name from the first thread in the sorted list wins.
        if (!uid.isEmpty() && !m_people.contains(uid))
            m_people.insert(uid, Person{uid, thread.value(QStringLiteral("author")).toString(), {}});
    }

    // Forum members replace any author entry with the same uid and take the member's username.
    for (const Member& member : m_members.all())
        m_people.insert(QString::number(member.uid), Person{QString::number(member.uid), member.username, {}});

    const QJsonObject users = readFile(dir.filePath(QStringLiteral("plugin/users.json"))).toObject();
    m_pageSize = paging::pageSizeOf(users);
    const QJsonObject profiles = users.value(QStringLiteral("profiles")).toObject();
    for (auto it = profiles.begin(); it != profiles.end(); ++it) {
        const QJsonObject profile = it.value().toObject();
        QString name = profile.value(QStringLiteral("username")).toString();
        // A profile without a username keeps the name already known from members or threads; for a
        // uid seen nowhere else the name stays empty. The profile then replaces the whole entry.
        if (name.isEmpty())
            name = m_people.value(it.key()).name;
        m_people.insert(it.key(), Person{it.key(), name, profile});
    }

    const QJsonObject notic = readFile(dir.filePath(QStringLiteral("plugin/notic.json"))).toObject();
    for (const QJsonValue& value : notic.value(QStringLiteral("conversations")).toArray()) {
        const QJsonObject o = value.toObject();
        Conversation c;
        c.plid = textOf(o.value(QStringLiteral("plid")));
        for (const QJsonValue& m : o.value(QStringLiteral("members")).toArray())
            c.members.append(textOf(m));
        for (const QJsonValue& m : o.value(QStringLiteral("messages")).toArray()) {
            const QJsonObject message = m.toObject();
            c.messages.append(
                Message{textOf(message.value(QStringLiteral("authorid"))),
                        QDateTime::fromString(message.value(QStringLiteral("time")).toString(), Qt::ISODate),
                        message.value(QStringLiteral("text")).toString()});
        }
        // Only conversations with an id and exactly two members are kept, which lets
        // conversations() pick the other member by index 0 or 1.
        if (!c.plid.isEmpty() && c.members.size() == 2)
            m_conversations.append(c);
    }
}

std::optional<QString> SampleUserCentre::loggedIn(const QString& uid, const QString& token) const {
    // An empty token is refused even when the member's stored token is empty too. The uid comes
    // back as the member record renders it, so "007" returns "7".
    const std::optional<Member> member = m_members.byUid(uid.toLongLong());
    if (!member || token.isEmpty() || member->token != token)
        return std::nullopt;
    return QString::number(member->uid);
}

std::optional<SampleUserCentre::Person> SampleUserCentre::person(const QString& uid, const QString& name) const {
    // A positive numeric uid decides alone: it is normalised ("0042" to "42") and looked up, with
    // no fallback to the name if it is absent. Otherwise the first person whose name matches is
    // returned; when names repeat, hash order decides which one.
    if (uid.toLongLong() > 0) {
        const auto it = m_people.find(QString::number(uid.toLongLong()));
        return it == m_people.end() ? std::nullopt : std::optional<Person>(*it);
    }
    for (const Person& p : m_people) {
        if (!name.isEmpty() && p.name == name)
            return p;
    }
    return std::nullopt;
}

QList<QJsonObject> SampleUserCentre::threadsOf(const Person& who, int infotype) const {
    QList<QJsonObject> out;
    // Works on a copy, so m_threads keeps the plain text and the dropped fields.
    const auto item = [](QJsonObject thread) {
        for (const char* key : {"lastreply", "sticky", "fid"})
            thread.remove(QLatin1String(key));
        thread.insert(QStringLiteral("text"),
                      sampleencoding::percentThenBase64(thread.value(QStringLiteral("text")).toString()));
        return thread;
    };
    // Authored threads come from m_threadOrder, so they are newest first; the other lists follow
    // the order of the ids in the profile.
    if (infotype == 0) {
        for (const QString& id : m_threadOrder) {
            const QJsonObject thread = m_threads.value(id);
            if (textOf(thread.value(QStringLiteral("authorid"))) == who.uid)
                out.append(item(thread));
        }
        return out;
    }
    // Any infotype other than 0 or 1 reads favourites. Ids that name no loaded thread are skipped,
    // so a list can be shorter than the profile's array.
    const QString key = infotype == 1 ? QStringLiteral("replied") : QStringLiteral("favourites");
    for (const QJsonValue& id : who.profile.value(key).toArray()) {
        const auto it = m_threads.find(textOf(id));
        if (it != m_threads.end())
            out.append(item(*it));
    }
    return out;
}

QJsonObject SampleUserCentre::answer(const QString& func, const QHash<QString, QString>& query,
                                     const QHash<QString, QString>& form) {
    // Loading is lazy, so the files are read on the first request rather than at construction.
    load();
    if (func == QLatin1String("getuserinfo"))
        return userInfo(form);
    if (func == QLatin1String("readmyinfo"))
        return myInfo(query, form);
    if (func == QLatin1String("addfriend"))
        return addFriend(form);
    if (func == QLatin1String("getnotic"))
        return conversations(form);
    if (func == QLatin1String("readnotic"))
        return conversation(form);
    // Any func not matched above, not only sendnotic, is answered by send.
    return send(form);
}

QJsonObject SampleUserCentre::favourite(const QHash<QString, QString>& form) {
    load();
    // A favourite's reply repeats its status and msg inside activities.
    const auto answer = [](int status, const QString& msg) {
        return plugin(status, msg, QJsonObject{{QStringLiteral("status"), status}, {QStringLiteral("msg"), msg}});
    };
    const std::optional<QString> uid = loggedIn(form.value(QStringLiteral("uid")), form.value(QStringLiteral("token")));
    if (!uid)
        return answer(-1, QStringLiteral("请先登录"));
    const qint64 tid = form.value(QStringLiteral("tid")).toLongLong();
    if (tid <= 0)
        return answer(0, QStringLiteral("主题不存在或已被删除"));
    // operator[] makes an empty Person should the logged-in uid be absent from the table, so the
    // favourite is still stored.
    Person& who = m_people[*uid];
    QJsonArray favourites = who.profile.value(QStringLiteral("favourites")).toArray();
    // The duplicate check compares text, so a stored number 5 and the tid "5" match.
    for (const QJsonValue& id : std::as_const(favourites)) {
        if (textOf(id) == QString::number(tid))
            return answer(2, QStringLiteral("您已经收藏过这个主题"));
    }
    // Prepending keeps the newest favourite first, which is the order threadsOf(who, 2) reports.
    favourites.prepend(QString::number(tid));
    who.profile.insert(QStringLiteral("favourites"), favourites);
    return answer(1, QString());
}

// "getuserinfo": the member shown (uid, else username) to a logged-in viewer (muid, mtoken). A guest or an
// expired login gets status 2 and "请登录后查看"; an unknown member status 0.
QJsonObject SampleUserCentre::userInfo(const QHash<QString, QString>& form) const {
    if (!loggedIn(form.value(QStringLiteral("muid")), form.value(QStringLiteral("mtoken"))))
        return plugin(2, kLoginFirst, QJsonObject());
    const std::optional<Person> who = person(form.value(QStringLiteral("uid")), form.value(QStringLiteral("username")));
    if (!who)
        return plugin(0, QStringLiteral("用户不存在"), QJsonObject());
    const QJsonObject& p = who->profile;
    // Profile values may be numbers or strings: textOf turns 120 into "120", and an empty or
    // missing value takes the fallback.
    const auto field = [&p](const char* key, const QString& fallback) {
        const QString value = textOf(p.value(QLatin1String(key)));
        return value.isEmpty() ? fallback : value;
    };
    const QJsonObject base{{QStringLiteral("username"), who->name},
                           {QStringLiteral("regdateymd"), field("regdateymd", QStringLiteral("2012-01-01"))},
                           {QStringLiteral("uid"), who->uid},
                           {QStringLiteral("credits"), field("credits", QStringLiteral("0"))},
                           {QStringLiteral("newpm"), field("newpm", QStringLiteral("0"))},
                           {QStringLiteral("grouptitle"), field("grouptitle", QStringLiteral("注册会员"))}};
    // The counts are recomputed from the same lists on every call, so they match what readmyinfo
    // pages through for infotypes 0 to 2.
    const QJsonObject count{
        {QStringLiteral("threads"), QString::number(threadsOf(*who, 0).size())},
        {QStringLiteral("posts"), QString::number(threadsOf(*who, 1).size())},
        {QStringLiteral("kFavnum"), QString::number(threadsOf(*who, 2).size())},
        {QStringLiteral("friends"), QString::number(p.value(QStringLiteral("friends")).toArray().size())}};
    const QJsonObject tuan{{QStringLiteral("couponnum"), field("couponnum", QStringLiteral("0"))},
                           {QStringLiteral("money"), field("money", QStringLiteral("0"))}};
    return plugin(
        1, QString(),
        QJsonObject{{QStringLiteral("base"), base}, {QStringLiteral("count"), count}, {QStringLiteral("tuan"), tuan}});
}

// "readmyinfo": a page of one list of the member shown (tuid, else tusername): 0 threads, 1 threads replied
// to, 2 favourites, 3 friends, 4 credits (none); past the end the page is empty.
QJsonObject SampleUserCentre::myInfo(const QHash<QString, QString>& query, const QHash<QString, QString>& form) const {
    if (!loggedIn(form.value(QStringLiteral("muid")), form.value(QStringLiteral("mtoken"))))
        return plugin(0, kLoginFirst, QJsonArray());
    const std::optional<Person> who =
        person(form.value(QStringLiteral("tuid")), form.value(QStringLiteral("tusername")));
    if (!who)
        return plugin(0, QStringLiteral("用户不存在"), QJsonArray());
    const int infotype = query.value(QStringLiteral("infotype")).toInt();
    QList<QJsonObject> rows;
    // Friend rows take the name from the people table; an unknown fuid gives an empty fusername,
    // and dateline is passed on as stored.
    if (infotype == 3) {
        for (const QJsonValue& value : who->profile.value(QStringLiteral("friends")).toArray()) {
            const QJsonObject f = value.toObject();
            const QString fuid = textOf(f.value(QStringLiteral("fuid")));
            rows.append(QJsonObject{{QStringLiteral("fuid"), fuid},
                                    {QStringLiteral("fusername"), m_people.value(fuid).name},
                                    {QStringLiteral("dateline"), f.value(QStringLiteral("dateline"))}});
        }
    } else if (infotype >= 0 && infotype <= 2) {
        // Infotype 4 and any value outside 0 to 3 leave rows empty, so the reply is status 1 with
        // no activities.
        rows = threadsOf(*who, infotype);
    }
    // paging::span turns the page parameter, the page size read from users.json and the row count
    // into the index range [begin, end) copied below.
    const paging::Span page = paging::span(query.value(QStringLiteral("page")), m_pageSize, rows.size());
    QJsonArray activities;
    for (qsizetype i = page.begin; i < page.end; ++i)
        activities.append(rows.at(i));
    return plugin(1, QString(), activities);
}

// "addfriend": a friend request from the login (uid, token) to touid.
QJsonObject SampleUserCentre::addFriend(const QHash<QString, QString>& form) {
    const std::optional<QString> me = loggedIn(form.value(QStringLiteral("uid")), form.value(QStringLiteral("token")));
    if (!me)
        return plugin(-1, QStringLiteral("请登录后操作"), QJsonObject());
    const std::optional<Person> to =
        person(form.value(QStringLiteral("touid")), form.value(QStringLiteral("tousername")));
    if (!to)
        return plugin(0, QStringLiteral("用户不存在"), QJsonObject());
    // Both uids are canonical text rendered by QString::number, so "07" and "7" count as the same
    // member.
    if (to->uid == *me)
        return plugin(0, QStringLiteral("不能添加自己为好友"), QJsonObject());
    // Only the requester's own friends list is checked; a pending request is not, and repeating
    // one leaves the set unchanged.
    for (const QJsonValue& value : m_people.value(*me).profile.value(QStringLiteral("friends")).toArray()) {
        if (textOf(value.toObject().value(QStringLiteral("fuid"))) == to->uid)
            return plugin(0, QStringLiteral("你们已经是好友了"), QJsonObject());
    }
    // Requests are recorded only as "from>to" keys; nothing here adds either member to the other's
    // friends.
    m_friendRequests.insert(*me + QLatin1Char('>') + to->uid);
    return plugin(1, QStringLiteral("好友请求已发送"), QJsonObject());
}

// "getnotic": the login's conversations, latest first: the other member, the last message and its time.
QJsonObject SampleUserCentre::conversations(const QHash<QString, QString>& form) const {
    const std::optional<QString> me = loggedIn(form.value(QStringLiteral("uid")), form.value(QStringLiteral("token")));
    if (!me)
        return plugin(0, kLoginFirst, QJsonObject{{QStringLiteral("pmlist"), QJsonArray()}});
    QList<const Conversation*> mine;
    for (const Conversation& c : m_conversations) {
        // Conversations without messages are left out, since both the sort and the row read the
        // last message.
        if (c.members.contains(*me) && !c.messages.isEmpty())
            mine.append(&c);
    }
    // Latest last message first; ties keep the order of the file and of sending.
    std::stable_sort(mine.begin(), mine.end(), [](const Conversation* a, const Conversation* b) {
        return a->messages.last().time > b->messages.last().time;
    });
    QJsonArray list;
    for (const Conversation* c : std::as_const(mine)) {
        // This relies on every stored conversation having exactly two members.
        const QString other = c->members.at(0) == *me ? c->members.at(1) : c->members.at(0);
        const Message& last = c->messages.last();
        list.append(QJsonObject{{QStringLiteral("id"), c->plid},
                                {QStringLiteral("author"), m_people.value(other).name},
                                {QStringLiteral("authorid"), other},
                                {QStringLiteral("title"), sampleencoding::percentThenBase64(last.text)},
                                {QStringLiteral("createdAt"), last.time.toString(QStringLiteral("yyyy-MM-dd HH:mm"))}});
    }
    return plugin(1, QString(), QJsonObject{{QStringLiteral("pmlist"), list}});
}

// "readnotic": the messages of one of the login's conversations, oldest first.
QJsonObject SampleUserCentre::conversation(const QHash<QString, QString>& form) const {
    const std::optional<QString> me = loggedIn(form.value(QStringLiteral("uid")), form.value(QStringLiteral("token")));
    if (!me)
        return plugin(0, kLoginFirst, QJsonObject{{QStringLiteral("pmlist"), QJsonArray()}});
    const QString plid = form.value(QStringLiteral("plid"));
    for (const Conversation& c : m_conversations) {
        // A plid the login does not belong to is answered as if it did not exist.
        if (c.plid != plid || !c.members.contains(*me))
            continue;
        QJsonArray list;
        for (const Message& m : c.messages) {
            // Times go out here as epoch seconds but as formatted text in getnotic, and the text
            // is plain Base64 rather than percent-encoded first.
            list.append(QJsonObject{{QStringLiteral("createdAt"), QString::number(m.time.toSecsSinceEpoch())},
                                    {QStringLiteral("title"), sampleencoding::base64(m.text)},
                                    {QStringLiteral("authorid"), m.authorid}});
        }
        return plugin(1, QString(), QJsonObject{{QStringLiteral("pmlist"), list}});
    }
    return plugin(0, QStringLiteral("会话不存在"), QJsonObject{{QStringLiteral("pmlist"), QJsonArray()}});
}

// "sendnotic": a message from the login to touid, in conversation plid ("0": the one the two have, or a
// new one). The status sits in activities; a refusal says why in the top-level info.
QJsonObject SampleUserCentre::send(const QHash<QString, QString>& form) {
    const auto refusal = [](const QString& info) {
        return QJsonObject{{QStringLiteral("status"), 0},
                           {QStringLiteral("info"), info},
                           {QStringLiteral("activities"), QJsonObject{{QStringLiteral("status"), 0}}}};
    };
    const std::optional<QString> me = loggedIn(form.value(QStringLiteral("uid")), form.value(QStringLiteral("token")));
    if (!me)
        return refusal(QStringLiteral("请登录后操作"));
    // touid is normalised through toLongLong, so a non-number becomes "0", which is refused unless
    // "0" is in the people table.
    const QString to = QString::number(form.value(QStringLiteral("touid")).toLongLong());
    if (!m_people.contains(to) || to == *me)
        return refusal(QStringLiteral("对方不存在"));
    const QString text = form.value(QStringLiteral("message"));
    // A message of whitespace only is refused, but a message with content is stored untrimmed.
    if (text.trimmed().isEmpty())
        return refusal(QStringLiteral("消息内容不能为空"));
    const QString plid = form.value(QStringLiteral("plid"));
    Conversation* target = nullptr;
    for (Conversation& c : m_conversations) {
        const bool both = c.members.contains(*me) && c.members.contains(to);
        // With plid "0", the first conversation holding both members is reused; any other plid
        // must match and hold both. A plid for a conversation the two do not share therefore gets
        // the no-conversation refusal.
        if ((plid == QLatin1String("0") && both) || (plid != QLatin1String("0") && c.plid == plid && both)) {
            target = &c;
            break;
        }
    }
    if (!target) {
        if (plid != QLatin1String("0"))
            return refusal(QStringLiteral("会话不存在"));
        // New conversations take ids from a counter, 901, 902 and so on, and live in memory only.
        m_conversations.append(Conversation{QString::number(m_nextPlid++), {*me, to}, {}});
        target = &m_conversations.last();
    }
    // The message is stamped with the current local time, so it becomes the latest in getnotic.
    target->messages.append(Message{*me, QDateTime::currentDateTime(), text});
    return QJsonObject{{QStringLiteral("status"), 1},
                       {QStringLiteral("info"), QStringLiteral("发送成功")},
                       {QStringLiteral("activities"),
                        QJsonObject{{QStringLiteral("status"), 1}, {QStringLiteral("plid"), target->plid}}}};
}
