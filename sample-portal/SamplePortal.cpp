#include "SamplePortal.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTcpSocket>
#include <QTextStream>
#include <QUrlQuery>
#include <QVersionNumber>

#include <algorithm>
#include <cmath>

#include "Paging.h"

namespace sampleencoding {

// Base64 of the text's UTF-8 bytes, so "ab" (bytes 0x61 0x62) becomes "YWI=".
QString base64(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// Percent-encodes the UTF-8 text first, leaving unreserved characters as they are, then
// Base64-encodes that ASCII. A space becomes "%20" and then "JTIw".
QString percentThenBase64(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text).toBase64());
}

namespace {
// Follows the dotted path one step per call. A "*" step maps over every element of an array; any
// other step descends into that key of an object. Only a string found at the end of the path is
// encoded. A missing key, or a value of the wrong kind at any step, leaves the value unchanged, so
// a rule never fails on a reply of another shape. For example, "activities.*.message" applied to
// {"activities":[{"message":"hi"},{}]} encodes the first message and leaves the second element as
// it is.
QJsonValue applyAt(const QJsonValue& value, const QStringList& steps, qsizetype at, Kind kind) {
    if (at == steps.size()) {
        if (!value.isString())
            return value;
        return kind == Kind::Base64 ? base64(value.toString()) : percentThenBase64(value.toString());
    }
    const QString& step = steps.at(at);
    if (step == QLatin1String("*")) {
        if (!value.isArray())
            return value;
        QJsonArray out;
        for (const QJsonValue& element : value.toArray())
            out.append(applyAt(element, steps, at + 1, kind));
        return out;
    }
    if (!value.isObject())
        return value;
    QJsonObject object = value.toObject();
    // Only a key that is already there is rewritten, so a rule never adds a field to a reply that
    // lacks it.
    if (object.contains(step))
        object.insert(step, applyAt(object.value(step), steps, at + 1, kind));
    return object;
}
} // namespace

// Entry point for pluginAnswer and hotThreadReply. It returns a new value and leaves the caller's
// value unchanged, because the JSON containers are copied at each step.
QJsonValue apply(const QJsonValue& value, const QString& path, Kind kind) {
    return applyAt(value, path.split(QLatin1Char('.')), 0, kind);
}

} // namespace sampleencoding

namespace {

using sampleencoding::Kind;

// One rule: a dotted path into the reply, with "*" standing for every array element, and the way
// the string found there is encoded.
struct EncodingRule {
    const char* path;
    Kind kind;
};

// Which fields of each plugin function arrive encoded.
const QHash<QString, QList<EncodingRule>>& pluginEncodings() {
    // Built once, on first use. A plugin function that is not listed here gets no encoding at all.
    static const QHash<QString, QList<EncodingRule>> rules = {
        {QStringLiteral("login"), {{"activities.username", Kind::Base64}}},
        {QStringLiteral("register"), {{"activities.username", Kind::Base64}}},
        // Base64 of the plain text: the header reads it without percent-decoding, the rows with it.
        {QStringLiteral("readpid"), {{"activities.*.message", Kind::Base64}}},
        {QStringLiteral("readtid"), {{"activities.*.text", Kind::PercentThenBase64}}},
    };
    return rules;
}

// Splits the urlencoded body on '&' and each pair at its first '='. A pair without '=' becomes a
// name with an empty value, empty pairs are skipped, and a repeated name keeps its last value.
// fromPercentEncoding decodes only %XX sequences, so a '+' stays a plus sign and does not become a
// space.
QHash<QString, QString> parseForm(const QByteArray& body) {
    QHash<QString, QString> form;
    for (const QByteArray& pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        const QByteArray name = eq < 0 ? pair : pair.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        form.insert(QUrl::fromPercentEncoding(name), QUrl::fromPercentEncoding(value));
    }
    return form;
}

// Uses FullyDecoded to get decoded names and values. A name that appears twice keeps the value
// inserted last.
QHash<QString, QString> parseQuery(const QString& query) {
    QHash<QString, QString> out;
    const QUrlQuery q(query);
    for (const auto& item : q.queryItems(QUrl::FullyDecoded))
        out.insert(item.first, item.second);
    return out;
}

// Anything that is not an array is written out as an object. A string or number would therefore
// come out as {}, because toObject gives an empty object for non-objects.
QByteArray compact(const QJsonValue& value) {
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// "login": the user name arrives in Base64; -1 no such member, -2 wrong password, -3 the member's
// security question or its answer does not match. Success carries the member's login fields.
QJsonObject loginReply(const Members& members, const QHash<QString, QString>& form) {
    // Copies activities.status up to the top-level status, so the two levels always agree.
    const auto reply = [](const QJsonObject& activities) {
        return QJsonObject{{QStringLiteral("status"), activities.value(QStringLiteral("status")).toInt()},
                           {QStringLiteral("msg"), QString()},
                           {QStringLiteral("activities"), activities}};
    };
    const auto refusal = [&reply](int status) { return reply(QJsonObject{{QStringLiteral("status"), status}}); };
    // AbortOnBase64DecodingErrors makes an invalid name decode to nothing. That name is then
    // answered as an unknown member (-1) instead of being looked up under garbled bytes.
    const auto decoded = QByteArray::fromBase64Encoding(form.value(QStringLiteral("username")).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    const std::optional<Member> member =
        decoded ? members.byName(QString::fromUtf8(*decoded)) : std::optional<Member>();
    if (!member)
        return refusal(-1);
    if (member->password != form.value(QStringLiteral("password")))
        return refusal(-2);
    // Only members with a security question (questionid not 0) are checked here. For them, both
    // the question id and the "anser" field must match the stored ones.
    if (member->questionid != 0 && (form.value(QStringLiteral("questionid")).toInt() != member->questionid ||
                                    form.value(QStringLiteral("anser")) != member->answer))
        return refusal(-3);
    QJsonObject activities{
        {QStringLiteral("status"), 1},
        {QStringLiteral("uid"), member->uid},
        {QStringLiteral("username"), member->username},
        {QStringLiteral("token"), member->token},
        {QStringLiteral("formhash"), member->formhash},
        {QStringLiteral("gid"), member->gid},
        {QStringLiteral("readaccess"), member->readaccess},
        {QStringLiteral("saltkey"), member->saltkey},
    };
    // tguid is sent only once a group-buy account has been bound to the member; see bindReply.
    if (member->tguid > 0)
        activities.insert(QStringLiteral("tguid"), member->tguid);
    return reply(activities);
}

// "register": the name arrives plain; -1 for an empty name, -3 when it is taken, -4 for an e-mail
// without "@". Success adds the member and answers its login fields (the name Base64-encoded by the
// encoding rules).
QJsonObject registerReply(Members& members, const QHash<QString, QString>& form) {
    // The refusal puts the same code at both the top level and in activities.status.
    const auto refusal = [](int status) {
        return QJsonObject{{QStringLiteral("status"), status},
                           {QStringLiteral("msg"), QString()},
                           {QStringLiteral("activities"), QJsonObject{{QStringLiteral("status"), status}}}};
    };
    // The name is trimmed, so a name of nothing but spaces is refused as empty.
    const QString username = form.value(QStringLiteral("username")).trimmed();
    if (username.isEmpty())
        return refusal(-1);
    if (members.byName(username))
        return refusal(-3);
    if (!form.value(QStringLiteral("email")).contains(QLatin1Char('@')))
        return refusal(-4);
    const std::optional<Member> member =
        members.add(username, form.value(QStringLiteral("password")), form.value(QStringLiteral("email")));
    // If Members declines to add the member, the reply is the same as for an empty name.
    if (!member)
        return refusal(-1);
    return QJsonObject{{QStringLiteral("status"), 1},
                       {QStringLiteral("msg"), QString()},
                       {QStringLiteral("activities"), QJsonObject{
                                                          {QStringLiteral("status"), 1},
                                                          {QStringLiteral("uid"), member->uid},
                                                          {QStringLiteral("username"), member->username},
                                                          {QStringLiteral("token"), member->token},
                                                          {QStringLiteral("formhash"), member->formhash},
                                                          {QStringLiteral("groupid"), member->gid},
                                                          {QStringLiteral("readaccess"), member->readaccess},
                                                          {QStringLiteral("saltkey"), member->saltkey},
                                                      }}};
}

// "showinfo": the info page of a type as an HTML fragment, read from "pages/terms.html" for the terms
// (type 2) and "pages/info-<type>.html" otherwise; given both at the top level and in activities.
QJsonObject infoReply(const QString& dataDir, const QString& type) {
    // Type "2" reads pages/terms.html; type "5", for example, reads pages/info-5.html. If the file
    // cannot be opened, a short placeholder fragment is sent instead.
    const QString name = type == QLatin1String("2") ? QStringLiteral("terms") : QStringLiteral("info-") + type;
    QFile file(QDir(dataDir).filePath(QStringLiteral("pages/%1.html").arg(name)));
    const QString html =
        file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<p>样例门户信息页</p>");
    return QJsonObject{{QStringLiteral("status"), 1},
                       {QStringLiteral("msg"), QString()},
                       {QStringLiteral("data"), html},
                       {QStringLiteral("activities"), QJsonObject{{QStringLiteral("data"), html}}}};
}

// "checknewversion": status 2 with a download address when the client's "nowversion" is older than
// the sample's newest version, else status 1; a msg in both cases.
QJsonObject versionReply(const QHash<QString, QString>& form, const QString& base) {
    // Versions are compared segment by segment as numbers. "1.3.9" counts as older than 1.4, while
    // "1.4" and "1.10" do not. A missing or unparsable nowversion gives a null version, which is
    // answered with status 1.
    static const QVersionNumber newest(1, 4);
    const QVersionNumber version = QVersionNumber::fromString(form.value(QStringLiteral("nowversion")));
    if (!version.isNull() && version < newest)
        return QJsonObject{{QStringLiteral("status"), 2},
                           {QStringLiteral("msg"), QStringLiteral("发现新版本%1,请下载更新").arg(newest.toString())},
                           {QStringLiteral("url"), QString(base + QStringLiteral("/download/"))}};
    return QJsonObject{{QStringLiteral("status"), 1}, {QStringLiteral("msg"), QStringLiteral("当前已是最新版本")}};
}

// "user_edit": the member named by musername with the token mtoken changes the password from
// tpasswordold to tpasswordnew; status 1 when changed, else 0 with the reason.
QJsonObject passwordChangeReply(Members& members, const QHash<QString, QString>& form) {
    const auto refusal = [](const QString& msg) {
        return QJsonObject{{QStringLiteral("status"), 0}, {QStringLiteral("msg"), msg}};
    };
    // The member is found by musername and proved by mtoken. tusername must name that same member.
    // Each failed check returns its own message: expired login, someone else's account, wrong old
    // password, failed store.
    const std::optional<Member> member = members.byName(form.value(QStringLiteral("musername")));
    if (!member || member->token != form.value(QStringLiteral("mtoken")))
        return refusal(QStringLiteral("登录已失效,请重新登录"));
    if (form.value(QStringLiteral("tusername")) != member->username)
        return refusal(QStringLiteral("只能修改自己的密码"));
    if (member->password != form.value(QStringLiteral("tpasswordold")))
        return refusal(QStringLiteral("当前密码不正确"));
    const QString password = form.value(QStringLiteral("tpasswordnew"));
    // An empty new password is refused before Members is asked to store anything.
    if (password.isEmpty() || !members.setPassword(member->username, password))
        return refusal(QStringLiteral("修改失败"));
    return QJsonObject{{QStringLiteral("status"), 1}, {QStringLiteral("msg"), QStringLiteral("密码已修改")}};
}

// Password recovery: "findpwcode" sends the code (always "1234" here) to a member's phone and names the
// recovery by a vid; "findpwreset" sets the password with vid and code. Replies carry state, msg and
// data.vid at the top level.
QJsonObject recoveryReply(const QString& func, Members& members, QHash<QString, QString>& recoveries,
                          const QHash<QString, QString>& form) {
    // A function-local static, so vids keep counting up from 501 across calls and across every
    // portal in the same process.
    static qint64 nextVid = 501;
    const auto refusal = [](const QString& msg) {
        return QJsonObject{{QStringLiteral("state"), 0}, {QStringLiteral("msg"), msg}};
    };
    if (func == QLatin1String("findpwcode")) {
        const std::optional<Member> member = members.byPhone(form.value(QStringLiteral("phone")).trimmed());
        if (!member)
            return refusal(QStringLiteral("该手机号码没有绑定帐号"));
        // Each code request gets a new vid. Two requests for the same phone therefore leave two
        // open recoveries, both naming the same member.
        const QString vid = QString::number(nextVid++);
        recoveries.insert(vid, member->username);
        return QJsonObject{{QStringLiteral("state"), 1},
                           {QStringLiteral("msg"), QString()},
                           {QStringLiteral("data"), QJsonObject{{QStringLiteral("vid"), vid}}}};
    }
    // This is reached for "findpwreset", the only other function pluginAnswer sends here. The vid
    // must come from an earlier code request.
    const QString vid = form.value(QStringLiteral("vid"));
    if (!recoveries.contains(vid))
        return refusal(QStringLiteral("请先获取验证码"));
    if (form.value(QStringLiteral("code")) != QLatin1String("1234"))
        return refusal(QStringLiteral("验证码错误"));
    const QString password = form.value(QStringLiteral("password"));
    if (password.isEmpty())
        return refusal(QStringLiteral("密码不能为空"));
    if (!members.setPassword(recoveries.value(vid), password))
        return refusal(QStringLiteral("帐号不存在"));
    // The vid is removed only after the password has been set. A wrong code or an empty password
    // can be retried with the same vid; after a success the vid is used up.
    recoveries.remove(vid);
    return QJsonObject{{QStringLiteral("state"), 1}, {QStringLiteral("msg"), QStringLiteral("密码已经重新设置")}};
}

} // namespace

namespace {

// "readpid": a thread's posts by page ("plugin/readpid.json": {"pagesize", "threads": {"<tid>": [posts]}},
// the first post leading). Without nextpage the first post comes before the page's replies; with
// nextpage=1 only the replies come. A thread not in the file answers as "default" does.
QJsonObject readpidReply(const QJsonValue& file, const QHash<QString, QString>& query) {
    // The file's "threads" object maps a tid to its posts. pluginAnswer passes a file into which
    // the merged posts of that tid have already been written.
    const QJsonObject root = file.toObject();
    const QJsonObject threads = root.value(QStringLiteral("threads")).toObject();
    const QString tid = query.value(QStringLiteral("tid"));
    QJsonArray posts = threads.value(tid).toArray();
    if (posts.isEmpty())
        posts = threads.value(QStringLiteral("default")).toArray();
    // The tid must be a positive number. "0", "-3" or "abc" are refused even when "default" holds
    // posts.
    if (tid.toLongLong() <= 0 || posts.isEmpty()) {
        return QJsonObject{{QStringLiteral("status"), 0},
                           {QStringLiteral("msg"), QStringLiteral("主题不存在或已被删除")},
                           {QStringLiteral("activities"), QJsonArray()}};
    }
    // Only replies are paged; the first post is excluded. pagecount rounds up and is never below
    // one: with a pagesize of 10, 25 replies give 3 pages, and no replies give 1.
    const qsizetype pageSize = paging::pageSizeOf(root);
    const qsizetype replies = posts.size() - 1;
    const qsizetype pagecount = qMax<qsizetype>(1, (replies + pageSize - 1) / pageSize);
    const paging::Span page = paging::span(query.value(QStringLiteral("page")), pageSize, replies);
    QJsonArray activities;
    // Any nextpage value other than "1", including none, puts the first post in front of the
    // page's replies.
    if (query.value(QStringLiteral("nextpage")) != QLatin1String("1"))
        activities.append(posts.at(0));
    for (qsizetype i = page.begin; i < page.end; ++i)
        activities.append(posts.at(1 + i)); // the replies follow the first post
    return QJsonObject{{QStringLiteral("status"), 1},
                       {QStringLiteral("msg"), QString()},
                       {QStringLiteral("page"),
                        QJsonObject{{QStringLiteral("pagecount"), pagecount}, {QStringLiteral("page"), page.page}}},
                       {QStringLiteral("activities"), activities}};
}

} // namespace

namespace {

// "getfid": the board list ("plugin/getfid.json": {"boards": {"top": [sections], "<fid>": [sections]}}).
// The form's fid picks the sub-boards of a board, no fid the top level; other boards have none.
QJsonObject getfidReply(const QJsonValue& file, const QHash<QString, QString>& form) {
    const QJsonObject boards = file.toObject().value(QStringLiteral("boards")).toObject();
    const QString fid = form.value(QStringLiteral("fid"));
    // An empty fid looks up "top". A fid the file does not name gives a non-array, which is
    // answered with an empty list.
    const QJsonValue sections = boards.value(fid.isEmpty() ? QStringLiteral("top") : fid);
    return QJsonObject{{QStringLiteral("status"), 1},
                       {QStringLiteral("msg"), QString()},
                       {QStringLiteral("activities"), sections.isArray() ? sections : QJsonArray()}};
}

// A board's threads ("plugin/readtid.json": {"pagesize", "boards": {"<fid>": [threads]}, "default": [threads]};
// a board not in the file lists the default ones) in the order of a sort: "1" newest thread first, "2"
// sticky threads only, anything else (also "(null)") latest reply first.
QList<QJsonObject> sortedThreads(const QJsonValue& file, const QString& fid, const QString& type) {
    const QJsonObject root = file.toObject();
    QJsonValue listed = root.value(QStringLiteral("boards")).toObject().value(fid);
    // A board missing from "boards", or whose entry is not an array, lists the "default" threads.
    if (!listed.isArray())
        listed = root.value(QStringLiteral("default"));
    QList<QJsonObject> threads;
    for (const QJsonValue& value : listed.toArray()) {
        // Sort "2" keeps only rows whose sticky is true; every other sort keeps all rows.
        if (type != QLatin1String("2") || value.toObject().value(QStringLiteral("sticky")).toBool())
            threads.append(value.toObject());
    }
    // The keys are compared as text, in descending order. This gives the newest first only when
    // every value has the same zero-padded, fixed-width date and time format. A missing key counts
    // as empty text and sorts last. The stable sort keeps file order among equal keys.
    const QString key = type == QLatin1String("1") ? QStringLiteral("createdAt") : QStringLiteral("lastreply");
    std::stable_sort(threads.begin(), threads.end(), [&key](const QJsonObject& a, const QJsonObject& b) {
        return a.value(key).toString() > b.value(key).toString();
    });
    return threads;
}

// "readtid": a page of a board's threads in the sort asked for, "pagesize" at a time; past the last page
// the list is empty. A board id that is not above 0 is refused.
QJsonObject readtidReply(const QJsonValue& file, const QHash<QString, QString>& query) {
    // The fid is checked before anything is listed, so "0" or a non-numeric board is refused.
    if (query.value(QStringLiteral("fid")).toLongLong() <= 0) {
        return QJsonObject{{QStringLiteral("status"), 0},
                           {QStringLiteral("msg"), QStringLiteral("版块不存在")},
                           {QStringLiteral("activities"), QJsonArray()}};
    }
    const QList<QJsonObject> threads =
        sortedThreads(file, query.value(QStringLiteral("fid")), query.value(QStringLiteral("type")));
    // Threads are paged after sorting, so page 2 continues the same order that page 1 started.
    const paging::Span page =
        paging::span(query.value(QStringLiteral("page")), paging::pageSizeOf(file.toObject()), threads.size());
    QJsonArray activities;
    for (qsizetype i = page.begin; i < page.end; ++i) {
        QJsonObject thread = threads.at(i);
        // lastreply and sticky are used only for sorting and filtering, and are stripped from the
        // rows that are sent.
        thread.remove(QStringLiteral("lastreply"));
        thread.remove(QStringLiteral("sticky"));
        activities.append(thread);
    }
    return QJsonObject{
        {QStringLiteral("status"), 1}, {QStringLiteral("msg"), QString()}, {QStringLiteral("activities"), activities}};
}

// The mobile API's hot threads: the threads of every board of "plugin/readtid.json", most replies first,
// "pagesize" at a time, under the mobile API's names and with the summary encoded as the client reads it.
QJsonObject hotThreadReply(const QJsonValue& file, const QHash<QString, QString>& query) {
    // Collects the rows of every board in "boards"; the "default" list is not included. Boards are
    // walked in the object's key order.
    QList<QJsonObject> threads;
    const QJsonObject boards = file.toObject().value(QStringLiteral("boards")).toObject();
    for (auto board = boards.begin(); board != boards.end(); ++board) {
        for (const QJsonValue& value : board.value().toArray())
            threads.append(value.toObject());
    }
    // Reply counts are read as strings and compared as integers, so "12" ranks above "9". A count
    // that is missing, non-numeric or stored as a JSON number reads as empty text and counts as 0.
    // Ties keep their collection order.
    std::stable_sort(threads.begin(), threads.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value(QStringLiteral("replies")).toString().toInt() >
               b.value(QStringLiteral("replies")).toString().toInt();
    });
    const paging::Span page =
        paging::span(query.value(QStringLiteral("page")), paging::pageSizeOf(file.toObject()), threads.size());
    QJsonArray data;
    for (qsizetype i = page.begin; i < page.end; ++i) {
        const QJsonObject& thread = threads.at(i);
        // Renames each thread's fields to the mobile API's names. The thread's "text" becomes
        // lastpost, which the apply call below then percent-then-Base64 encodes.
        data.append(QJsonObject{{QStringLiteral("tid"), thread.value(QStringLiteral("id"))},
                                {QStringLiteral("subject"), thread.value(QStringLiteral("title"))},
                                {QStringLiteral("lastpost"), thread.value(QStringLiteral("text"))},
                                {QStringLiteral("author"), thread.value(QStringLiteral("author"))},
                                {QStringLiteral("authorid"), thread.value(QStringLiteral("authorid"))},
                                {QStringLiteral("dbdateline"), thread.value(QStringLiteral("createdAt"))},
                                {QStringLiteral("views"), thread.value(QStringLiteral("views"))},
                                {QStringLiteral("replies"), thread.value(QStringLiteral("replies"))}});
    }
    const QJsonObject reply{{QStringLiteral("Variables"), QJsonObject{{QStringLiteral("data"), data}}}};
    return sampleencoding::apply(reply, QStringLiteral("Variables.data.*.lastpost"), Kind::PercentThenBase64)
        .toObject();
}

} // namespace

// Members is given the path of members.json in the data folder. The forum and the group-buy orders
// start empty.
SamplePortal::SamplePortal(QString dataDir, QObject* parent)
    : QAbstractHttpServer(parent)
    , m_dataDir(std::move(dataDir))
    , m_members(QDir(m_dataDir).filePath(QStringLiteral("members.json"))) {}

// Listens on the loopback address only and returns the port from listen. baseUrl reads the bound
// port back from serverPorts.
quint16 SamplePortal::start(quint16 port) {
    return listen(QHostAddress::LocalHost, port);
}

// Uses the first listening port. Before start has been called the list is empty, and value(0)
// gives port 0.
QUrl SamplePortal::baseUrl() {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(serverPorts().value(0)));
}

// A missing file and a file that does not parse both give Undefined, so callers can tell "no data"
// apart and fall back. Only a parse error is logged, together with the path.
QJsonValue SamplePortal::readJson(const QString& relativePath) const {
    QFile file(QDir(m_dataDir).filePath(relativePath));
    if (!file.open(QIODevice::ReadOnly))
        return QJsonValue(QJsonValue::Undefined);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning().noquote() << "sample portal:" << relativePath << error.errorString();
        return QJsonValue(QJsonValue::Undefined);
    }
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// Sends the file's JSON, or the fallback when the file is missing or broken. Both are written
// compactly and labelled as HTML.
SamplePortal::Answer SamplePortal::fileAnswer(const QString& relativePath, const QJsonValue& fallback) {
    const QJsonValue value = readJson(relativePath);
    Answer a;
    a.contentType = "text/html; charset=utf-8"; // the portal labels its JSON as HTML
    a.body = compact(value.isUndefined() ? fallback : value);
    return a;
}

// Both uid and token must come from the form and match a stored member. An empty token never
// matches, even a member whose stored token is empty.
std::optional<Member> SamplePortal::memberOf(const QHash<QString, QString>& form) const {
    const std::optional<Member> member = m_members.byUid(form.value(QStringLiteral("uid")).toLongLong());
    const QString token = form.value(QStringLiteral("token"));
    if (!member || token.isEmpty() || member->token != token)
        return std::nullopt;
    return member;
}

// Uses the same file lookup as readpidReply, falling back to "default" for a tid the file does not
// name. SampleForum then applies its edits and appends replies written here. A tid that is not a
// positive number gives an empty list without asking the forum.
QJsonArray SamplePortal::threadPosts(const QString& tid) const {
    if (tid.toLongLong() <= 0)
        return {};
    const QJsonObject threads =
        readJson(QStringLiteral("plugin/readpid.json")).toObject().value(QStringLiteral("threads")).toObject();
    QJsonArray filePosts = threads.value(tid).toArray();
    if (filePosts.isEmpty())
        filePosts = threads.value(QStringLiteral("default")).toArray();
    return m_forum.posts(tid, filePosts);
}

namespace {

// "getfidtypes": a board's post types ("plugin/getfidtypes.json": {"types": {"<fid>": [...], "default": [...]}}).
QJsonObject typesReply(const QJsonValue& file, const QString& fid) {
    // A board's types, falling back to "default"; if neither entry is an array, the answer is an
    // empty list.
    const QJsonObject types = file.toObject().value(QStringLiteral("types")).toObject();
    QJsonValue list = types.value(fid);
    if (!list.isArray())
        list = types.value(QStringLiteral("default"));
    return QJsonObject{{QStringLiteral("status"), 1},
                       {QStringLiteral("msg"), QString()},
                       {QStringLiteral("activities"), list.isArray() ? list : QJsonArray()}};
}

// The data file with one thread's posts replaced ("readpid") or a board's rows led by new threads ("readtid").
QJsonValue withThread(const QJsonValue& file, const QString& tid, const QJsonArray& posts) {
    // Writes the merged posts under the tid. readpidReply then finds them, even for a thread
    // started here or one that would otherwise have fallen back to "default".
    QJsonObject root = file.toObject();
    QJsonObject threads = root.value(QStringLiteral("threads")).toObject();
    threads.insert(tid, posts);
    root.insert(QStringLiteral("threads"), threads);
    return root;
}

// With no new rows, the file is returned unchanged, so a board absent from the file still falls
// back to the default threads. Otherwise the new rows come first, followed by the board's file
// rows or, if it has none, the default rows. This keeps the default threads visible in a board
// that gained a thread here.
QJsonValue withBoardRows(const QJsonValue& file, const QString& fid, const QJsonArray& rows) {
    if (rows.isEmpty())
        return file;
    QJsonObject root = file.toObject();
    QJsonObject boards = root.value(QStringLiteral("boards")).toObject();
    QJsonValue listed = boards.value(fid);
    QJsonArray merged = rows;
    for (const QJsonValue& row : (listed.isArray() ? listed : root.value(QStringLiteral("default"))).toArray())
        merged.append(row);
    boards.insert(fid, merged);
    root.insert(QStringLiteral("boards"), boards);
    return root;
}

// The board lists without the threads a moderator deleted, and with the ones stuck marked sticky.
QJsonValue withModeration(const QJsonValue& file, const SampleForum& forum) {
    // Row ids may be JSON numbers or strings. toVariant().toString() turns 9001 and "9001" into
    // the same text that the forum's tid sets hold.
    const auto moderated = [&forum](const QJsonArray& rows) {
        QJsonArray out;
        for (const QJsonValue& value : rows) {
            QJsonObject row = value.toObject();
            const QString tid = row.value(QStringLiteral("id")).toVariant().toString();
            if (forum.threadDeleted(tid))
                continue;
            if (forum.threadStuck(tid))
                row.insert(QStringLiteral("sticky"), true);
            out.append(row);
        }
        return out;
    };
    QJsonObject root = file.toObject();
    QJsonObject boards = root.value(QStringLiteral("boards")).toObject();
    for (auto board = boards.begin(); board != boards.end(); ++board)
        board.value() = moderated(board.value().toArray());
    root.insert(QStringLiteral("boards"), boards);
    // The "default" list is moderated as well, because sortedThreads falls back to it for boards
    // the file does not name.
    root.insert(QStringLiteral("default"), moderated(root.value(QStringLiteral("default")).toArray()));
    return root;
}

} // namespace

SamplePortal::Answer SamplePortal::pluginAnswer(const QString& func, const QHash<QString, QString>& query,
                                                const QHash<QString, QString>& form,
                                                const QList<multipart::Part>& parts) {
    // Uploads are answered before any data file is read, as plain text made by the forum.
    if (func == QLatin1String("uploadfile")) {
        Answer a;
        a.contentType = "text/plain; charset=utf-8";
        a.body = m_forum.upload(memberOf(form), parts);
        return a;
    }
    const QJsonObject fallback{{QStringLiteral("status"), 1},
                               {QStringLiteral("msg"), QString()},
                               {QStringLiteral("activities"), QJsonArray()}};
    // The data file is read for every function, even ones replaced below. readpid, readtid,
    // getfidtypes and getfid build on it. Any function not handled below sends the file as it is.
    QJsonValue value = readJson(QStringLiteral("plugin/%1.json").arg(func));
    // readpid for a deleted thread is answered from an empty file, so it reads as a missing
    // thread. readtid adds the board's new rows before moderation, so deleted or stuck threads
    // started here are handled too. manager with op "fav" goes to the user centre and every other
    // op goes to moderation. edittid takes its tid from the form, while reply and manager take
    // theirs from the query.
    if (func == QLatin1String("login"))
        value = loginReply(m_members, form);
    else if (func == QLatin1String("register"))
        value = registerReply(m_members, form);
    else if (func == QLatin1String("showinfo"))
        value = infoReply(m_dataDir, form.value(QStringLiteral("type")));
    else if (func == QLatin1String("checknewversion"))
        value = versionReply(form, baseUrl().toString());
    else if (func == QLatin1String("user_edit"))
        value = passwordChangeReply(m_members, form);
    else if (func == QLatin1String("findpwcode") || func == QLatin1String("findpwreset"))
        value = recoveryReply(func, m_members, m_recoveries, form);
    else if (func == QLatin1String("readpid"))
        value = m_forum.threadDeleted(query.value(QStringLiteral("tid")))
                    ? readpidReply(QJsonObject(), query)
                    : readpidReply(withThread(value, query.value(QStringLiteral("tid")),
                                              threadPosts(query.value(QStringLiteral("tid")))),
                                   query);
    else if (func == QLatin1String("readtid"))
        value = readtidReply(withModeration(withBoardRows(value, query.value(QStringLiteral("fid")),
                                                          m_forum.threadRows(query.value(QStringLiteral("fid")))),
                                            m_forum),
                             query);
    else if (func == QLatin1String("manager") && query.value(QStringLiteral("op")) == QLatin1String("fav"))
        value = m_userCentre.favourite(form);
    else if (func == QLatin1String("manager"))
        value = m_forum.moderate(memberOf(form), query.value(QStringLiteral("op")), query.value(QStringLiteral("tid")),
                                 query.value(QStringLiteral("pid")), threadPosts(query.value(QStringLiteral("tid"))));
    else if (func == QLatin1String("getfidtypes"))
        value = typesReply(value, form.value(QStringLiteral("fid")));
    else if (func == QLatin1String("posttid"))
        value =
            m_forum.postThread(memberOf(form), query.value(QStringLiteral("fid")), form, QDateTime::currentDateTime());
    else if (func == QLatin1String("reply"))
        value = m_forum.reply(memberOf(form), query.value(QStringLiteral("tid")),
                              threadPosts(query.value(QStringLiteral("tid"))), form, QDateTime::currentDateTime());
    else if (func == QLatin1String("edittid"))
        value = m_forum.edit(memberOf(form), threadPosts(form.value(QStringLiteral("tid"))), form);
    else if (func == QLatin1String("getfid"))
        value = getfidReply(value, form);
    else if (SampleUserCentre::handles(func))
        value = m_userCentre.answer(func, query, form);
    // A function with neither a handler nor a data file answers status 1 with empty activities.
    if (value.isUndefined())
        value = fallback;
    // The encoding rules run after every branch, so handlers build plain text. login's username,
    // for example, leaves in Base64 whichever branch produced it.
    for (const EncodingRule& rule : pluginEncodings().value(func))
        value = sampleencoding::apply(value, QString::fromLatin1(rule.path), rule.kind);
    Answer a;
    a.contentType = "text/html; charset=utf-8";
    a.body = compact(value);
    return a;
}

namespace {

// "mobile.php": the deals of the filter (gid, sid and area; "0" or none is all), each title encoded as
// the client reads it and each picture path made absolute on this server; areas and categories as they are.
QJsonObject dealListReply(const QJsonValue& file, const QHash<QString, QString>& query, const QString& base) {
    // The filters come from the query. A filter that is absent or "0" matches every deal. Deal
    // values are compared as text, so numeric and string ids match alike.
    const QJsonObject data = file.toObject().value(QStringLiteral("data")).toObject();
    const auto matches = [&query](const QJsonObject& team, const QString& key) {
        const QString wanted = query.value(key, QStringLiteral("0"));
        return wanted == QLatin1String("0") || team.value(key).toVariant().toString() == wanted;
    };
    QJsonArray teams;
    for (const QJsonValue& value : data.value(QStringLiteral("teams")).toArray()) {
        QJsonObject team = value.toObject();
        if (!matches(team, QStringLiteral("gid")) || !matches(team, QStringLiteral("sid")) ||
            !matches(team, QStringLiteral("area")))
            continue;
        // Each title is percent-then-Base64 encoded, the same encoding readtid's text gets.
        team.insert(QStringLiteral("title"),
                    sampleencoding::percentThenBase64(team.value(QStringLiteral("title")).toString()));
        const QString picture = team.value(QStringLiteral("large_image_url")).toString();
        // Only server-relative paths starting with '/' are prefixed with the base address; full
        // addresses stay as they are.
        if (picture.startsWith(QLatin1Char('/')))
            team.insert(QStringLiteral("large_image_url"), QString(base + picture));
        teams.append(team);
    }
    // The other fields of data, such as areas and categories, are copied unchanged; only teams is
    // replaced by the filtered list.
    QJsonObject out = data;
    out.insert(QStringLiteral("teams"), teams);
    return QJsonObject{{QStringLiteral("error"), QStringLiteral("0")}, {QStringLiteral("data"), out}};
}

// "catlist.php?sid=": the sub-categories of a category from "groupbuy/catlist.json" ({"<id>": [...]}); a
// category it does not name has none. A null entry stays null, as the portal sends it for some.
QJsonObject subCategoryReply(const QJsonValue& file, const QString& categoryId) {
    // Only a missing key counts as undefined. An entry that is explicitly null is a null value,
    // not undefined, so it is passed on as null.
    QJsonValue list = file.toObject().value(categoryId);
    if (list.isUndefined())
        list = QJsonArray();
    return QJsonObject{{QStringLiteral("error"), QStringLiteral("0")},
                       {QStringLiteral("data"), QJsonObject{{QStringLiteral("catlist"), list}}}};
}

} // namespace

namespace {

// The group-buy replies carry error as the text "1" or "0", with the message inside data.
QJsonObject groupBuyRefusal(const QString& message) {
    return QJsonObject{{QStringLiteral("error"), QStringLiteral("1")},
                       {QStringLiteral("data"), QJsonObject{{QStringLiteral("msg"), message}}}};
}

// A deal's detail: its entry in "groupbuy/team.json" ({"deals": {"<id>": {...}}}), else one made from
// its row in the deal list ("groupbuy/mobile.json"), so every listed deal opens.
std::optional<QJsonObject> sampleDeal(const QJsonValue& teamFile, const QJsonValue& listFile, const QString& id) {
    // A full detail entry in team.json takes precedence over one built from the list.
    const QJsonValue detail = teamFile.toObject().value(QStringLiteral("deals")).toObject().value(id);
    if (detail.isObject())
        return detail.toObject();
    const QJsonArray teams =
        listFile.toObject().value(QStringLiteral("data")).toObject().value(QStringLiteral("teams")).toArray();
    for (const QJsonValue& team : teams) {
        const QJsonObject row = team.toObject();
        // An empty id never matches, even a row whose id is also empty.
        if (row.value(QStringLiteral("id")).toVariant().toString() != id || id.isEmpty())
            continue;
        const QString picture = row.value(QStringLiteral("large_image_url")).toString();
        // The detail's image is the part of the picture path after "/static/" (8 characters).
        // "/static/deals/a.jpg" gives "deals/a.jpg", and a path without "/static/" gives an empty
        // image.
        const qsizetype at = picture.indexOf(QLatin1String("/static/"));
        return QJsonObject{{QStringLiteral("title"), row.value(QStringLiteral("title"))},
                           {QStringLiteral("image"), at < 0 ? QString() : picture.mid(at + 8)},
                           {QStringLiteral("team_price"), row.value(QStringLiteral("team_price"))},
                           {QStringLiteral("market_price"), row.value(QStringLiteral("market_price"))},
                           {QStringLiteral("end_date"), row.value(QStringLiteral("end_date"))},
                           {QStringLiteral("now_number"), row.value(QStringLiteral("current_point"))},
                           {QStringLiteral("notice"), QString()},
                           {QStringLiteral("detail"), QString()},
                           {QStringLiteral("max_number"), QStringLiteral("0")},
                           {QStringLiteral("min_number"), QStringLiteral("1")}};
    }
    return std::nullopt;
}

// "team.php?id=": the deal's detail, or a refusal for an unknown deal.
QJsonObject teamReply(const QJsonValue& teamFile, const QJsonValue& listFile, const QString& id) {
    // The same lookup as app_buy, so any deal that opens here can also be ordered.
    const std::optional<QJsonObject> deal = sampleDeal(teamFile, listFile, id);
    if (!deal)
        return groupBuyRefusal(QStringLiteral("该团购不存在或已结束"));
    return QJsonObject{{QStringLiteral("error"), QStringLiteral("0")}, {QStringLiteral("data"), *deal}};
}

// The member whose muid and mtoken the form carries.
std::optional<Member> loggedInMember(const Members& members, const QHash<QString, QString>& form) {
    // Works like memberOf, but the group-buy scripts send muid and mtoken instead of uid and
    // token.
    const std::optional<Member> member = members.byUid(form.value(QStringLiteral("muid")).toLongLong());
    const QString token = form.value(QStringLiteral("mtoken"));
    if (!member || token.isEmpty() || member->token != token)
        return std::nullopt;
    return member;
}

// Formats a number of cents as yuan with two decimals: 1205 becomes "12.05" and 905 becomes
// "9.05".
QString cents(qint64 value) {
    return QStringLiteral("%1.%2").arg(value / 100).arg(value % 100, 2, 10, QLatin1Char('0'));
}

// Reads a price given as a JSON number or as numeric text, multiplies by 100 and rounds to the
// nearest cent. "19.9" gives 1990 even though 19.9 × 100 is slightly below 1990 in floating point.
// Non-numeric text gives 0.
qint64 centsOf(const QJsonValue& value) {
    return std::llround(value.toVariant().toDouble() * 100.0);
}

QJsonObject groupBuySuccess(const QJsonObject& data) {
    return QJsonObject{{QStringLiteral("error"), QStringLiteral("0")}, {QStringLiteral("data"), data}};
}

} // namespace

// script is the path between "/api/" and ".php", for example "team" or "app_pay/notify_url".
SamplePortal::Answer SamplePortal::groupBuyAnswer(const QString& script, const QHash<QString, QString>& query,
                                                  const QHash<QString, QString>& form) {
    if (script == QLatin1String("mobile") || script == QLatin1String("catlist")) {
        Answer a;
        a.contentType = "text/html; charset=utf-8";
        const QString base = baseUrl().toString();
        // The base address is passed in so that the list can turn server-relative picture paths
        // into full addresses.
        a.body = compact(script == QLatin1String("mobile")
                             ? dealListReply(readJson(QStringLiteral("groupbuy/mobile.json")), query, base)
                             : subCategoryReply(readJson(QStringLiteral("groupbuy/catlist.json")),
                                                query.value(QStringLiteral("sid"))));
        return a;
    }
    if (script == QLatin1String("team") || script == QLatin1String("app_buy")) {
        // Both files are read on each request, so edits to the data folder show at once.
        const QJsonValue teamFile = readJson(QStringLiteral("groupbuy/team.json"));
        const QJsonValue listFile = readJson(QStringLiteral("groupbuy/mobile.json"));
        Answer a;
        a.contentType = "text/html; charset=utf-8";
        a.body =
            compact(script == QLatin1String("team") ? teamReply(teamFile, listFile, query.value(QStringLiteral("id")))
                                                    : orderReply(teamFile, listFile, query, form));
        return a;
    }
    if (script == QLatin1String("app_check") || script == QLatin1String("app_pay") ||
        script == QLatin1String("bindaccount") || script == QLatin1String("app_mycoupon")) {
        Answer a;
        a.contentType = "text/html; charset=utf-8";
        a.body = compact(script == QLatin1String("app_check")     ? checkReply(form)
                         : script == QLatin1String("app_pay")     ? payReply(form)
                         : script == QLatin1String("bindaccount") ? bindReply(form)
                                                                  : couponReply(form));
        return a;
    }
    if (script == QLatin1String("app_pay/notify_url")) {
        Answer a;
        a.contentType = "text/plain; charset=utf-8";
        a.body = notifyReply(form);
        return a;
    }
    const QJsonObject fallback{{QStringLiteral("error"), QStringLiteral("0")}, {QStringLiteral("data"), QJsonArray()}};
    // Any other script is served from groupbuy/<script>.json, or an empty data list when that file
    // is missing.
    return fileAnswer(QStringLiteral("groupbuy/%1.json").arg(script), fallback);
}

// "app_buy.php?id=": the member (muid and mtoken must match) orders; a member without a bound
// group-buy account is told to bind one first. Placed orders are numbered from 30001.
QJsonObject SamplePortal::orderReply(const QJsonValue& teamFile, const QJsonValue& listFile,
                                     const QHash<QString, QString>& query, const QHash<QString, QString>& form) {
    // The checks run in order: login, bound group-buy account, known deal, mobile number,
    // quantity. The first one that fails decides the refusal.
    const std::optional<Member> member = loggedInMember(m_members, form);
    if (!member)
        return groupBuyRefusal(QStringLiteral("请先登录后再购买"));
    if (member->tguid <= 0)
        return groupBuyRefusal(QStringLiteral("请在\"更多\"栏目里绑定团购帐号"));
    // The id comes from the query; if the query has none, it is taken from the form.
    const QString id = query.value(QStringLiteral("id"), form.value(QStringLiteral("id")));
    const std::optional<QJsonObject> deal = sampleDeal(teamFile, listFile, id);
    if (!deal)
        return groupBuyRefusal(QStringLiteral("该团购不存在或已结束"));
    if (form.value(QStringLiteral("mobile")).isEmpty())
        return groupBuyRefusal(QStringLiteral("请填写手机号码"));
    // toInt gives 0 for an empty or non-numeric quantity, so both are refused as below 1.
    const int quantity = form.value(QStringLiteral("quantity")).toInt();
    if (quantity < 1)
        return groupBuyRefusal(QStringLiteral("购买数量不正确"));
    Order order;
    order.id = QString::number(m_nextOrderId++);
    order.dealId = id;
    order.title = deal->value(QStringLiteral("title")).toString();
    order.uid = member->uid;
    order.quantity = quantity;
    // The unit price is fixed when the order is placed; later changes to the deal files do not
    // alter it.
    order.unitCents = centsOf(deal->value(QStringLiteral("team_price")));
    order.mobile = form.value(QStringLiteral("mobile"));
    order.remark = form.value(QStringLiteral("remark"));
    m_orders.insert(order.id, order);
    return groupBuySuccess(QJsonObject{{QStringLiteral("order_id"), order.id}});
}

// "app_check.php": the member's order with the group-buy balance and what is left to pay online.
QJsonObject SamplePortal::checkReply(const QHash<QString, QString>& form) {
    const std::optional<Member> member = loggedInMember(m_members, form);
    if (!member)
        return groupBuyRefusal(QStringLiteral("请先登录"));
    const auto it = m_orders.constFind(form.value(QStringLiteral("id")));
    // An order belonging to another member is answered exactly like an order that does not exist.
    if (it == m_orders.cend() || it->uid != member->uid)
        return groupBuyRefusal(QStringLiteral("订单不存在"));
    // With a unit price of 1990 cents and 3 units, the total is 5970. A balance of 2000 does not
    // cover it, giving newpaymoney "39.70" and credityes "0". A balance of 6000 covers it, giving
    // "59.70" and "1".
    const qint64 total = it->unitCents * it->quantity;
    const bool covered = member->balanceCents >= total;
    return groupBuySuccess(
        QJsonObject{{QStringLiteral("price"), cents(it->unitCents)},
                    {QStringLiteral("quantity"), QString::number(it->quantity)},
                    {QStringLiteral("origin"), cents(total)},
                    {QStringLiteral("mobile"), it->mobile},
                    {QStringLiteral("remark"), it->remark},
                    {QStringLiteral("usermoney"), cents(member->balanceCents)},
                    {QStringLiteral("newpaymoney"), cents(covered ? total : total - member->balanceCents)},
                    {QStringLiteral("credityes"), covered ? QStringLiteral("1") : QStringLiteral("0")}});
}

// "app_pay.php": pays from the balance when it covers the order, else asks for an online payment of the
// rest under a trade number of its own.
QJsonObject SamplePortal::payReply(const QHash<QString, QString>& form) {
    const std::optional<Member> member = loggedInMember(m_members, form);
    if (!member)
        return groupBuyRefusal(QStringLiteral("请先登录"));
    const auto it = m_orders.find(form.value(QStringLiteral("id")));
    if (it == m_orders.end() || it->uid != member->uid)
        return groupBuyRefusal(QStringLiteral("订单不存在"));
    // A paid order is refused, so the balance is never charged twice for it.
    if (it->paid)
        return groupBuyRefusal(QStringLiteral("该订单已支付"));
    const qint64 total = it->unitCents * it->quantity;
    // When the balance covers the order, it is charged and the order is paid immediately, with no
    // online step.
    if (member->balanceCents >= total) {
        m_members.setBalance(member->uid, member->balanceCents - total);
        it->paid = true;
        return groupBuySuccess(QJsonObject{{QStringLiteral("credityes"), QStringLiteral("1")},
                                           {QStringLiteral("newpaymoney"), cents(total)}});
    }
    // Only the online part is recorded here. The balance stays untouched until notifyReply takes a
    // matching notice.
    it->onlineCents = total - member->balanceCents;
    // The trade number is made once per order: order 30001 with 3970 cents online gives
    // "go-30001-3970". Later asks return the same number.
    if (it->payId.isEmpty())
        it->payId = QStringLiteral("go-%1-%2").arg(it->id).arg(it->onlineCents);
    return groupBuySuccess(QJsonObject{{QStringLiteral("credityes"), QStringLiteral("0")},
                                       {QStringLiteral("newpaymoney"), cents(it->onlineCents)},
                                       {QStringLiteral("pay_id"), it->payId}});
}

// "app_pay/notify_url.php": the payment service's notice of a finished online payment. The order it
// names, for the amount asked, is paid and the balance that made up the rest is spent. Answers "success"
// when the notice is taken, "fail" otherwise. (The sample portal does not check the service's signature.)
QByteArray SamplePortal::notifyReply(const QHash<QString, QString>& form) {
    const QString payId = form.value(QStringLiteral("out_trade_no"));
    const QString status = form.value(QStringLiteral("trade_status"));
    // Searches the orders one by one for the one whose trade number the notice names. Orders that
    // never asked for an online payment have no number and are skipped.
    for (Order& order : m_orders) {
        if (order.payId.isEmpty() || order.payId != payId)
            continue;
        // The status must be TRADE_SUCCESS, and total_fee must equal the online amount exactly as
        // cents formats it: "39.70" matches, "39.7" does not.
        if (status != QLatin1String("TRADE_SUCCESS") ||
            cents(order.onlineCents) != form.value(QStringLiteral("total_fee")))
            return "fail";
        // A repeated notice for an order that is already paid answers "success" without spending
        // the balance again.
        if (!order.paid) {
            order.paid = true;
            if (const std::optional<Member> member = m_members.byUid(order.uid)) {
                // The balance part is the total less the online part: 5970 − 3970 spends 2000. The
                // result is kept at 0 or above.
                const qint64 spent = order.unitCents * order.quantity - order.onlineCents;
                m_members.setBalance(member->uid, std::max<qint64>(0, member->balanceCents - spent));
            }
        }
        return "success";
    }
    return "fail";
}

// "app_mycoupon.php": one coupon per unit of each of the member's paid orders, newest order first, then
// the coupons of earlier purchases ("groupbuy/coupons.json": {"members": {"<uid>": [...]}}).
QJsonObject SamplePortal::couponReply(const QHash<QString, QString>& form) {
    const std::optional<Member> member = loggedInMember(m_members, form);
    if (!member)
        return groupBuyRefusal(QStringLiteral("请先登录"));
    QList<Order> paid;
    // Only this member's paid orders give coupons; unpaid and other members' orders are left out.
    for (const Order& order : std::as_const(m_orders)) {
        if (order.uid == member->uid && order.paid)
            paid.append(order);
    }
    // Order ids are compared as numbers, so the order placed last comes first.
    std::sort(paid.begin(), paid.end(),
              [](const Order& a, const Order& b) { return a.id.toLongLong() > b.id.toLongLong(); });
    QJsonArray coupons;
    for (const Order& order : std::as_const(paid)) {
        for (int unit = 1; unit <= order.quantity; ++unit) {
            // A coupon's number is the order id followed by the unit as two digits: unit 2 of
            // order 30001 is "3000102".
            const QString number = QStringLiteral("%1%2").arg(order.id).arg(unit, 2, 10, QLatin1Char('0'));
            // A code of its own for each coupon, the same on every ask.
            const QByteArray hash = QCryptographicHash::hash(number.toUtf8(), QCryptographicHash::Sha1).toHex();
            coupons.append(QJsonObject{{QStringLiteral("cptitle"), order.title},
                                       {QStringLiteral("id"), number},
                                       {QStringLiteral("secret"), QString::fromLatin1(hash.left(8)).toUpper()},
                                       {QStringLiteral("cpendymd"), QStringLiteral("2013-12-31")},
                                       {QStringLiteral("team_price"), cents(order.unitCents)}});
        }
    }
    // Coupons from the data file for this uid follow the coupons made here. A member the file does
    // not name adds none.
    const QJsonArray earlier = readJson(QStringLiteral("groupbuy/coupons.json"))
                                   .toObject()
                                   .value(QStringLiteral("members"))
                                   .toObject()
                                   .value(QString::number(member->uid))
                                   .toArray();
    for (const QJsonValue& coupon : earlier)
        coupons.append(coupon);
    return QJsonObject{{QStringLiteral("error"), QStringLiteral("0")}, {QStringLiteral("data"), coupons}};
}

// "bindaccount.php?type=1": binds the group-buy account named by tusername and tpassword to the logged-in
// member. A group-buy account is the forum account of the same name and password.
QJsonObject SamplePortal::bindReply(const QHash<QString, QString>& form) {
    // Unlike the other group-buy replies, error and uid are JSON numbers here, not text.
    const auto refusal = [](const QString& message) {
        return QJsonObject{
            {QStringLiteral("error"), 1},
            {QStringLiteral("data"), QJsonObject{{QStringLiteral("uid"), 0}, {QStringLiteral("msg"), message}}}};
    };
    const std::optional<Member> member = loggedInMember(m_members, form);
    if (!member)
        return refusal(QStringLiteral("请先登录论坛帐号"));
    // Any member's name and password can be bound, including those of the member who is asking.
    const std::optional<Member> account = m_members.byName(form.value(QStringLiteral("tusername")));
    if (!account || account->password != form.value(QStringLiteral("tpassword")))
        return refusal(QStringLiteral("团购帐号或密码错误"));
    // The account's own bound tguid is reused if it has one; otherwise its forum uid becomes the
    // group-buy id.
    const qint64 tguid = account->tguid > 0 ? account->tguid : account->uid;
    m_members.setTguid(member->uid, tguid);
    return QJsonObject{{QStringLiteral("error"), 0},
                       {QStringLiteral("data"), QJsonObject{{QStringLiteral("uid"), tguid},
                                                            {QStringLiteral("username"), account->username},
                                                            {QStringLiteral("mobile"), account->phone},
                                                            {QStringLiteral("msg"), QStringLiteral("绑定成功")}}}};
}

// Serves pages/<name>.html from the data folder. When it cannot be opened, a placeholder page
// shows the name, HTML-escaped.
SamplePortal::Answer SamplePortal::page(const QString& name) {
    QFile file(QDir(m_dataDir).filePath(QStringLiteral("pages/%1.html").arg(name)));
    Answer a;
    a.contentType = "text/html; charset=utf-8";
    if (file.open(QIODevice::ReadOnly)) {
        a.body = file.readAll();
    } else {
        a.body = QStringLiteral("<html><body><h3>%1</h3><p>样例门户页面</p></body></html>")
                     .arg(name.toHtmlEscaped())
                     .toUtf8();
    }
    return a;
}

SamplePortal::Answer SamplePortal::picture(const QString& seed, const QSize& size) {
    // A picture of its own for every address, so lists show distinct images.
    const QByteArray hash = QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha1);
    // The hue comes from the first hash byte, read as 0..255 and scaled to 0..359: byte 128 gives
    // hue 180.
    const QColor base = QColor::fromHsv(static_cast<unsigned char>(hash.at(0)) * 360 / 256, 140, 230);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), base);
    painter.setPen(Qt::NoPen);
    painter.setBrush(base.darker(130));
    // The ellipse is inset by a quarter of the size on each side, so a 96 × 96 avatar gets a
    // centred 48 × 48 circle.
    painter.drawEllipse(
        image.rect().adjusted(size.width() / 4, size.height() / 4, -size.width() / 4, -size.height() / 4));
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The image is encoded as PNG into an in-memory buffer, and the buffer's bytes become the
    // body.
    image.save(&buffer, "PNG");
    Answer a;
    a.contentType = "image/png";
    a.body = buffer.data();
    return a;
}

namespace {

// "homepictextlist": the news channel's articles ("plugin/homepictextlist.json": {"pagesize", "news"}),
// "pagesize" at a time; no page asked for gives the first. A picture path on this server becomes an absolute
// address under `base`; past the last page the list is empty.
QJsonObject newsListReply(const QJsonValue& file, const QHash<QString, QString>& query, const QString& base) {
    const QJsonObject root = file.toObject();
    const QJsonArray news = root.value(QStringLiteral("news")).toArray();
    // Pages are taken over the whole "news" array, with the file's pagesize.
    const paging::Span page = paging::span(query.value(QStringLiteral("page")), paging::pageSizeOf(root), news.size());
    QJsonArray activities;
    for (qsizetype i = page.begin; i < page.end; ++i) {
        QJsonObject item = news.at(i).toObject();
        // take removes spic, so a row carries only spicurl. A row with an empty spic gets neither
        // field.
        const QString spic = item.take(QStringLiteral("spic")).toString();
        if (!spic.isEmpty())
            item.insert(QStringLiteral("spicurl"), spic.startsWith(QLatin1Char('/')) ? base + spic : spic);
        activities.append(item);
    }
    return QJsonObject{
        {QStringLiteral("status"), 1}, {QStringLiteral("msg"), QString()}, {QStringLiteral("activities"), activities}};
}

} // namespace

namespace {

// "info_list.php?catid=&page=": one page of a category's classified items ("classifieds/info_list.json":
// {"pagesize": n, "categories": {"<catid>": {"name", "items": [...]}}}), each picture path on this server made
// an absolute address under `base`. A category it does not name, or a page past the end, has no items.
QJsonObject classifiedsReply(const QJsonValue& file, const QHash<QString, QString>& query, const QString& base) {
    const QJsonObject root = file.toObject();
    const QJsonArray items = root.value(QStringLiteral("categories"))
                                 .toObject()
                                 .value(query.value(QStringLiteral("catid")))
                                 .toObject()
                                 .value(QStringLiteral("items"))
                                 .toArray();
    // Both a missing category and a missing items array give an empty array, which means an empty
    // list on every page.
    const paging::Span page = paging::span(query.value(QStringLiteral("page")), paging::pageSizeOf(root), items.size());
    QJsonArray infolist;
    for (qsizetype i = page.begin; i < page.end; ++i) {
        QJsonObject item = items.at(i).toObject();
        // img is always replaced by img_path, even when it is empty; only paths starting with '/'
        // get the base address.
        const QString img = item.take(QStringLiteral("img")).toString();
        item.insert(QStringLiteral("img_path"), img.startsWith(QLatin1Char('/')) ? base + img : img);
        infolist.append(item);
    }
    return QJsonObject{{QStringLiteral("status"), 1},
                       {QStringLiteral("data"), QJsonObject{{QStringLiteral("infolist"), infolist}}}};
}

// "homepictext": the home screen's focus pictures ("plugin/homepictext.json": {"focus": [items]}), each
// picture path on this server made an absolute address under `base`.
QJsonObject focusReply(const QJsonValue& file, const QString& base) {
    // Unlike the lists, the focus pictures are not paged; every item is sent.
    QJsonArray activities;
    for (const QJsonValue& value : file.toObject().value(QStringLiteral("focus")).toArray()) {
        QJsonObject item = value.toObject();
        const QString picurl = item.value(QStringLiteral("picurl")).toString();
        if (picurl.startsWith(QLatin1Char('/')))
            item.insert(QStringLiteral("picurl"), QString(base + picurl));
        activities.append(item);
    }
    return QJsonObject{
        {QStringLiteral("status"), 1}, {QStringLiteral("msg"), QString()}, {QStringLiteral("activities"), activities}};
}

} // namespace

SamplePortal::Answer SamplePortal::answer(const QString& path, const QString& queryText, const QByteArray& body,
                                          const QByteArray& contentType) {
    // Query values are decoded once here and shared by all handlers.
    const QHash<QString, QString> query = parseQuery(queryText);
    // Only urlencoded bodies fill the form at this point; other bodies leave it empty unless the
    // multipart branch below adds fields.
    QHash<QString, QString> form =
        contentType.startsWith("application/x-www-form-urlencoded") ? parseForm(body) : QHash<QString, QString>();
    QList<multipart::Part> parts;
    if (contentType.startsWith("multipart/form-data")) {
        parts = multipart::decode(body, multipart::headerParameter(contentType, "boundary"));
        // Parts without a file name join the form, so posts and uploads read their fields the same
        // way. File parts stay in parts for the upload handler.
        for (const multipart::Part& part : std::as_const(parts)) {
            if (part.fileName.isEmpty())
                form.insert(part.name, QString::fromUtf8(part.data));
        }
    }

    // These two plugin functions are caught before pluginAnswer because they need the base address
    // to build absolute picture addresses.
    if (path == QLatin1String("/plugin.php") &&
        query.value(QStringLiteral("func")) == QLatin1String("homepictextlist")) {
        Answer a;
        a.contentType = "text/html; charset=utf-8";
        a.body = compact(
            newsListReply(readJson(QStringLiteral("plugin/homepictextlist.json")), query, baseUrl().toString()));
        return a;
    }
    if (path == QLatin1String("/plugin.php") && query.value(QStringLiteral("func")) == QLatin1String("homepictext")) {
        Answer a;
        a.contentType = "text/html; charset=utf-8";
        a.body = compact(focusReply(readJson(QStringLiteral("plugin/homepictext.json")), baseUrl().toString()));
        return a;
    }
    if (path == QLatin1String("/plugin.php"))
        return pluginAnswer(query.value(QStringLiteral("func")), query, form, parts);
    // The hot threads are built from readtid.json. Every other module is served from
    // mobile/<module>.json, or an empty Variables.data list.
    if (path == QLatin1String("/api/mobile/index.php")) {
        if (query.value(QStringLiteral("module")) == QLatin1String("hotthread")) {
            Answer a;
            a.contentType = "text/html; charset=utf-8";
            a.body = compact(hotThreadReply(readJson(QStringLiteral("plugin/readtid.json")), query));
            return a;
        }
        const QJsonObject fallback{{QStringLiteral("Variables"), QJsonObject{{QStringLiteral("data"), QJsonArray()}}}};
        return fileAnswer(QStringLiteral("mobile/%1.json").arg(query.value(QStringLiteral("module"))), fallback);
    }
    // This runs after the mobile API check, so /api/mobile/index.php never reaches groupBuyAnswer.
    // "/api/app_pay/notify_url.php" gives the script "app_pay/notify_url".
    if (path.startsWith(QLatin1String("/api/")) && path.endsWith(QLatin1String(".php"))) {
        const QString script = path.mid(5).chopped(4);
        return groupBuyAnswer(script, query, form);
    }
    if (path == QLatin1String("/appapi/info_list.php")) {
        Answer a;
        a.contentType = "text/html; charset=utf-8";
        a.body = compact(
            classifiedsReply(readJson(QStringLiteral("classifieds/info_list.json")), query, baseUrl().toString()));
        return a;
    }
    // Avatars are generated from the uid, so each member always gets the same 96 × 96 picture.
    if (path == QLatin1String("/uc_server/avatar.php"))
        return picture(QStringLiteral("avatar") + query.value(QStringLiteral("uid")), QSize(96, 96));
    // Uploaded pictures are checked before the generic generator, so their real bytes are served
    // even when the path ends in .png or .jpg. A body that starts with the JPEG start marker is
    // labelled JPEG; anything else is labelled PNG.
    if (const std::optional<QByteArray> uploaded = m_forum.picture(path)) {
        Answer a;
        a.contentType = uploaded->startsWith("\xFF\xD8") ? "image/jpeg" : "image/png";
        a.body = *uploaded;
        return a;
    }
    // Any other /static/ path or picture file name gets a 320 × 200 picture generated from the
    // path.
    if (path.startsWith(QLatin1String("/static/")) || path.endsWith(QLatin1String(".png")) ||
        path.endsWith(QLatin1String(".jpg")))
        return picture(path, QSize(320, 200));
    if (path == QLatin1String("/"))
        return page(QStringLiteral("index"));
    // "/house/" serves pages/house.html; the leading and trailing slashes are cut off.
    if (path == QLatin1String("/house/") || path == QLatin1String("/message/") || path == QLatin1String("/wap/") ||
        path == QLatin1String("/download/"))
        return page(path.mid(1).chopped(1));

    // Unknown paths get a 404 with an empty JSON object as body, under Answer's default content
    // type.
    Answer a;
    a.status = 404;
    a.body = "{}";
    return a;
}

bool SamplePortal::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    const QUrl url = request.url();
    // The query is passed still percent-encoded, so parseQuery decodes each value exactly once.
    const Answer a = answer(url.path(), url.query(QUrl::FullyEncoded), request.body(), request.value("content-type"));
    // Logs the path, up to 120 characters of the decoded query, and the status of each answer.
    qInfo().noquote() << "sample portal:" << url.path() << url.query(QUrl::FullyDecoded).left(120) << "->" << a.status;
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.write(a.body, a.contentType, static_cast<QHttpServerResponder::StatusCode>(a.status));
    // Every request is answered here, including unknown paths, which answer builds as 404.
    return true;
}

void SamplePortal::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    // Answers 404 without a body.
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}
