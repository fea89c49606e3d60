/*
 * Holds the sample forum's changes in memory on top of the posts that callers read from data
 * files: new threads, replies, edits, moderation marks and uploaded pictures. Each action checks
 * the member and the form, then answers with envelope's status, msg and activities object. posts
 * and threadRows merge the file posts with m_added, m_edits and the deletion sets for reading. Ids
 * come from counters, so they are unique only for one SampleForum's lifetime. withPictures turns
 * attachment tags into picture paths whenever a post is made or an edited post is read.
 */
#include "SampleForum.h"

#include <QImage>
#include <QRegularExpression>

namespace {

// Matches [attach]123[/attach] and captures the id; it is built once and shared by every caller.
const QRegularExpression& attachTag() {
    static const QRegularExpression tag(QStringLiteral("\\[attach\\](\\d+)\\[/attach\\]"));
    return tag;
}

// The status is copied into activities as well, so an answer carries it in both places.
QJsonObject envelope(int status, const QString& msg, QJsonObject activities = {}) {
    activities.insert(QStringLiteral("status"), status);
    return QJsonObject{
        {QStringLiteral("status"), status}, {QStringLiteral("msg"), msg}, {QStringLiteral("activities"), activities}};
}

QJsonObject notLoggedIn() {
    return envelope(-1, QStringLiteral("请先登录"));
}

// Reads any JSON value as text through QVariant: a number 5 gives "5", and a missing key gives an
// empty text.
QString text(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toVariant().toString();
}

// The summary a thread list shows: the message without its attachment tags.
QString summaryOf(const QString& message) {
    // "Hi [attach]3[/attach]  there" loses its tag, and simplified then collapses the spaces to
    // give "Hi there". Anything past 60 characters is cut off.
    QString plain = message;
    plain.remove(attachTag());
    return plain.simplified().left(60);
}

} // namespace

QString SampleForum::picturePath(qint64 attachmentId) {
    return QStringLiteral("data/attachment/upload/%1.jpg").arg(attachmentId);
}

// Answers in plain text: "-1" without a member, "0" when no part was an image, or else the new ids
// joined by commas, such as "7,8". A part counts only when it has a file name and QImage can
// decode its bytes; the bytes are kept as sent.
QByteArray SampleForum::upload(const std::optional<Member>& member, const QList<multipart::Part>& parts) {
    if (!member)
        return "-1";
    QStringList ids;
    for (const multipart::Part& part : parts) {
        if (part.fileName.isEmpty() || QImage::fromData(part.data).isNull())
            continue;
        const qint64 id = m_nextAttachment++;
        m_pictures.insert(id, part.data);
        ids.append(QString::number(id));
    }
    return ids.isEmpty() ? QByteArray("0") : ids.join(QLatin1Char(',')).toLatin1();
}

// Only paths of the form that picturePath builds are served, with or without a leading slash; any
// other path, or an unknown id, gives nothing.
std::optional<QByteArray> SampleForum::picture(const QString& path) const {
    static const QRegularExpression uploaded(QStringLiteral("^/?data/attachment/upload/(\\d+)\\.jpg$"));
    const QRegularExpressionMatch match = uploaded.match(path);
    if (!match.hasMatch())
        return std::nullopt;
    const auto found = m_pictures.constFind(match.captured(1).toLongLong());
    if (found == m_pictures.constEnd())
        return std::nullopt;
    return *found;
}

// Every counter field is text and starts at "0", with number "1" for a first post; reply overrides
// number, views and replies. An empty type id becomes "0".
QJsonObject SampleForum::makePost(const Member& member, const QString& fid, const QString& title,
                                  const QString& message, const QString& typeId, const QDateTime& now) {
    return withPictures(QJsonObject{
        {QStringLiteral("id"), QString::number(m_nextPost++)},
        {QStringLiteral("fid"), fid},
        {QStringLiteral("typeid"), typeId.isEmpty() ? QStringLiteral("0") : typeId},
        {QStringLiteral("title"), title},
        {QStringLiteral("author"), member.username},
        {QStringLiteral("authorid"), QString::number(member.uid)},
        {QStringLiteral("uid"), QString::number(member.uid)},
        {QStringLiteral("createdAt"), now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
        {QStringLiteral("message"), message},
        {QStringLiteral("img"), QStringLiteral("0")},
        {QStringLiteral("images"), QStringLiteral("0")},
        {QStringLiteral("views"), QStringLiteral("0")},
        {QStringLiteral("replies"), QStringLiteral("0")},
        {QStringLiteral("number"), QStringLiteral("1")},
    });
}

// Adds the path of each attachment tag whose id was uploaded here, in message order, and makes the
// first one the cover image; unknown ids are skipped. When no tag is known, the post keeps its img
// and images as they were.
QJsonObject SampleForum::withPictures(QJsonObject post) const {
    QJsonArray images;
    QRegularExpressionMatchIterator it = attachTag().globalMatch(text(post, "message"));
    while (it.hasNext()) {
        const qint64 id = it.next().captured(1).toLongLong();
        if (m_pictures.contains(id))
            images.append(picturePath(id));
    }
    if (!images.isEmpty()) {
        post.insert(QStringLiteral("img"), images.first());
        post.insert(QStringLiteral("images"), images);
    }
    return post;
}

QJsonObject SampleForum::postThread(const std::optional<Member>& member, const QString& fid,
                                    const QHash<QString, QString>& form, const QDateTime& now) {
    if (!member)
        return notLoggedIn();
    // The subject is trimmed but the message is kept as typed; the message only has to hold
    // something besides whitespace.
    const QString subject = form.value(QStringLiteral("subject")).trimmed();
    const QString message = form.value(QStringLiteral("message"));
    // fid must parse as a positive number; toLongLong gives 0 for text that is not a number.
    if (fid.toLongLong() <= 0)
        return envelope(0, QStringLiteral("版块不存在"));
    if (subject.isEmpty() || message.trimmed().isEmpty())
        return envelope(0, QStringLiteral("标题和内容不能为空"));
    const QString tid = QString::number(m_nextThread++);
    const QJsonObject first = makePost(*member, fid, subject, message, form.value(QStringLiteral("posttype")), now);
    // The first post is stored in m_added under the new tid and the list row in m_threads;
    // m_threadOrder keeps creation order for threadRows.
    m_added.insert(tid, QJsonArray{first});
    const QString time = now.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    m_threads.insert(tid, Thread{fid, QJsonObject{{QStringLiteral("id"), tid},
                                                  {QStringLiteral("title"), subject},
                                                  {QStringLiteral("text"), summaryOf(message)},
                                                  {QStringLiteral("author"), member->username},
                                                  {QStringLiteral("authorid"), QString::number(member->uid)},
                                                  {QStringLiteral("createdAt"), time},
                                                  {QStringLiteral("lastreply"), time},
                                                  {QStringLiteral("views"), QStringLiteral("0")},
                                                  {QStringLiteral("replies"), QStringLiteral("0")}}});
    m_threadOrder.append(tid);
    return envelope(1, QString(), QJsonObject{{QStringLiteral("tid"), tid}});
}

QJsonObject SampleForum::reply(const std::optional<Member>& member, const QString& tid, const QJsonArray& threadPosts,
                               const QHash<QString, QString>& form, const QDateTime& now) {
    if (!member)
        return notLoggedIn();
    // An empty threadPosts is taken to mean that the thread does not exist.
    if (tid.toLongLong() <= 0 || threadPosts.isEmpty())
        return envelope(0, QStringLiteral("主题不存在或已被删除"));
    const QString message = form.value(QStringLiteral("message"));
    if (message.trimmed().isEmpty())
        return envelope(0, QStringLiteral("回复内容不能为空"));
    const QJsonObject first = threadPosts.first().toObject();
    QJsonObject post = makePost(*member, text(first, "fid"), QString(), message, QString(), now);
    // The floor number is one past the posts there are: with a first post and two replies,
    // threadPosts holds 3 and this reply becomes number 4.
    post.insert(QStringLiteral("number"), QString::number(threadPosts.size() + 1));
    post.insert(QStringLiteral("views"), first.value(QStringLiteral("views")));
    post.insert(QStringLiteral("replies"), first.value(QStringLiteral("replies")));
    QJsonArray added = m_added.value(tid);
    added.append(post);
    m_added.insert(tid, added);
    if (m_threads.contains(tid)) {
        QJsonObject& row = m_threads[tid].row;
        // After this reply the thread has threadPosts.size() replies, so 3 posts before means 3
        // replies now. Only threads made here have a row to update.
        row.insert(QStringLiteral("replies"), QString::number(threadPosts.size()));
        row.insert(QStringLiteral("lastreply"), now.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    }
    return envelope(1, QString(), QJsonObject{{QStringLiteral("pid"), text(post, "id")}});
}

QJsonObject SampleForum::edit(const std::optional<Member>& member, const QJsonArray& threadPosts,
                              const QHash<QString, QString>& form) {
    if (!member)
        return notLoggedIn();
    const QString pid = form.value(QStringLiteral("pid"));
    qsizetype index = -1;
    // Finds the post by id. An empty pid matches nothing, so index stays -1; otherwise the loop
    // stops at the first match.
    for (qsizetype i = 0; i < threadPosts.size() && index < 0; ++i) {
        if (!pid.isEmpty() && text(threadPosts.at(i).toObject(), "id") == pid)
            index = i;
    }
    if (index < 0)
        return envelope(0, QStringLiteral("贴子不存在或已被删除"));
    // Only the post's author may edit it; authorid is compared as text with the member's uid.
    if (text(threadPosts.at(index).toObject(), "authorid") != QString::number(member->uid))
        return envelope(0, QStringLiteral("你没有权限编辑此贴"));
    const QString message = form.value(QStringLiteral("message"));
    if (message.trimmed().isEmpty())
        return envelope(0, QStringLiteral("内容不能为空"));
    // Edits build up per post: a later edit overrides the message and any title or typeid it sets,
    // and keeps the rest of the earlier edits.
    QJsonObject changed = m_edits.value(pid);
    changed.insert(QStringLiteral("message"), message);
    const QString subject = form.value(QStringLiteral("subject")).trimmed();
    // The title and type belong to the thread, so they change only when the first post (index 0)
    // is edited.
    if (index == 0 && !subject.isEmpty())
        changed.insert(QStringLiteral("title"), subject);
    if (index == 0 && form.contains(QStringLiteral("posttype")))
        changed.insert(QStringLiteral("typeid"), form.value(QStringLiteral("posttype")));
    m_edits.insert(pid, changed);
    // The list row is found by the form's tid rather than by threadPosts, and exists only for
    // threads made here.
    const QString tid = form.value(QStringLiteral("tid"));
    if (index == 0 && m_threads.contains(tid)) {
        QJsonObject& row = m_threads[tid].row;
        if (!subject.isEmpty())
            row.insert(QStringLiteral("title"), subject);
        row.insert(QStringLiteral("text"), summaryOf(message));
    }
    return envelope(1, QString());
}

bool SampleForum::isModerator(const Member& member) {
    // A member may moderate only when their gid is in this fixed set of group ids.
    static const QSet<qint64> groups{1, 2, 3, 86, 68, 70, 77, 84, 58};
    return groups.contains(member.gid);
}

QJsonObject SampleForum::moderate(const std::optional<Member>& member, const QString& op, const QString& tid,
                                  const QString& pid, const QJsonArray& threadPosts) {
    if (!member)
        return notLoggedIn();
    // The readers compare the status of a moderation with the text "1".
    const auto answer = [](const char* status, const QString& msg) {
        return QJsonObject{{QStringLiteral("status"), QLatin1String(status)},
                           {QStringLiteral("msg"), msg},
                           {QStringLiteral("activities"), QJsonObject{{QStringLiteral("status"), QLatin1String(status)},
                                                                      {QStringLiteral("msg"), msg}}}};
    };
    if (!isModerator(*member))
        return answer("0", QStringLiteral("你没有权限进行此操作"));
    qsizetype index = -1;
    for (qsizetype i = 0; i < threadPosts.size() && index < 0; ++i) {
        if (!pid.isEmpty() && text(threadPosts.at(i).toObject(), "id") == pid)
            index = i;
    }
    // A positive tid and a pid found in threadPosts are needed even for highlight and stick, which
    // then mark the whole thread.
    if (tid.toLongLong() <= 0 || index < 0)
        return answer("0", QStringLiteral("贴子不存在或已被删除"));
    if (op == QLatin1String("del")) {
        // Deleting the first post deletes the thread; any other pid deletes only that post.
        if (index == 0)
            m_deletedThreads.insert(tid);
        else
            m_deletedPosts.insert(pid);
    } else if (op == QLatin1String("highlight")) {
        m_highlightedThreads.insert(tid);
    } else if (op == QLatin1String("stick")) {
        m_stuckThreads.insert(tid);
    } else {
        return answer("0", QStringLiteral("未知的操作"));
    }
    return answer("1", QString());
}

QJsonArray SampleForum::posts(const QString& tid, const QJsonArray& filePosts) const {
    // A deleted thread reads as having no posts.
    if (m_deletedThreads.contains(tid))
        return {};
    // Threads made here have no posts in the files, so their posts come only from m_added. Other
    // threads get the file posts followed by the replies added here.
    QJsonArray out = m_threads.contains(tid) ? QJsonArray() : filePosts;
    for (const QJsonValue& post : m_added.value(tid))
        out.append(post);
    // Walks backwards so that removeAt does not shift posts still to be checked, and stops before
    // index 0, because the first post goes only with its thread.
    for (qsizetype i = out.size() - 1; i > 0; --i) {
        if (m_deletedPosts.contains(text(out.at(i).toObject(), "id")))
            out.removeAt(i);
    }
    // Edits are laid over the post field by field, and pictures are derived again, since an edited
    // message may name other attachments.
    for (qsizetype i = 0; i < out.size(); ++i) {
        QJsonObject post = out.at(i).toObject();
        const auto edit = m_edits.constFind(text(post, "id"));
        if (edit == m_edits.constEnd())
            continue;
        for (auto field = edit->begin(); field != edit->end(); ++field)
            post.insert(field.key(), field.value());
        out.replace(i, withPictures(post));
    }
    return out;
}

QJsonArray SampleForum::threadRows(const QString& fid) const {
    QJsonArray rows;
    // Walks creation order backwards so the newest thread comes first; threads of other forums and
    // deleted threads are left out.
    for (auto it = m_threadOrder.crbegin(); it != m_threadOrder.crend(); ++it) {
        const Thread thread = m_threads.value(*it);
        if (thread.fid == fid && !m_deletedThreads.contains(*it))
            rows.append(thread.row);
    }
    return rows;
}
