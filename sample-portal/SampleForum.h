#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "Members.h"
#include "Multipart.h"

// What members write on the sample portal while it runs: uploaded pictures, new threads, replies and
// edits, shown by the next load of a board or a thread. Nothing is written to the data folder, so a
// restart shows the sample data as it was. Texts are kept plain; the portal encodes them on the way out.
class SampleForum {
public:
    // Where an uploaded picture is served, relative to the forum server.
    static QString picturePath(qint64 attachmentId);

    // "uploadfile": each JPEG or PNG part from a logged-in member becomes an attachment. The answer is the
    // portal's plain text: the new ids joined by commas, "-1" without a login, "0" when no part is a picture.
    QByteArray upload(const std::optional<Member>& member, const QList<multipart::Part>& parts);
    // An uploaded picture by its path on the server, if there is one.
    std::optional<QByteArray> picture(const QString& path) const;

    // "posttid", "reply" and "edittid": plugin replies whose activities.status is 1 when done, 0 with a
    // msg when refused and -1 without a login. Attachment tags in the message become the post's pictures.
    QJsonObject postThread(const std::optional<Member>& member, const QString& fid, const QHash<QString, QString>& form,
                           const QDateTime& now);
    QJsonObject reply(const std::optional<Member>& member, const QString& tid, const QJsonArray& threadPosts,
                      const QHash<QString, QString>& form, const QDateTime& now);
    QJsonObject edit(const std::optional<Member>& member, const QJsonArray& threadPosts,
                     const QHash<QString, QString>& form);

    // "manager" by a moderator: op "del" deletes the thread (pid its first post) or one reply, "highlight" and
    // "stick" mark the thread. activities.status is the text "1" when done, "0" with a msg when refused, and
    // -1 without a login.
    QJsonObject moderate(const std::optional<Member>& member, const QString& op, const QString& tid, const QString& pid,
                         const QJsonArray& threadPosts);
    bool threadDeleted(const QString& tid) const { return m_deletedThreads.contains(tid); }
    bool threadStuck(const QString& tid) const { return m_stuckThreads.contains(tid); }
    // The forum groups whose members moderate.
    static bool isModerator(const Member& member);

    // A thread's posts as a reader sees them: the given ones (or those of a thread started here) with
    // edits applied, then the replies written here.
    QJsonArray posts(const QString& tid, const QJsonArray& filePosts) const;
    bool startedHere(const QString& tid) const { return m_threads.contains(tid); }
    // The thread-list rows of the threads started here in a board, newest first.
    QJsonArray threadRows(const QString& fid) const;

private:
    struct Thread {
        QString fid;
        QJsonObject row; // as the thread list shows it
    };

    QJsonObject makePost(const Member& member, const QString& fid, const QString& title, const QString& message,
                         const QString& typeId, const QDateTime& now);
    // Points a post's picture fields at the attachments its message names.
    QJsonObject withPictures(QJsonObject post) const;

    QHash<qint64, QByteArray> m_pictures;
    qint64 m_nextAttachment = 7001;
    qint64 m_nextThread = 9001;
    qint64 m_nextPost = 90001;
    QHash<QString, Thread> m_threads;    // tid -> thread started here
    QList<QString> m_threadOrder;        // tids, oldest first
    QHash<QString, QJsonArray> m_added;  // tid -> posts written here (a new thread's first post leads)
    QHash<QString, QJsonObject> m_edits; // pid -> the post's fields changed by an edit
    QSet<QString> m_deletedThreads;      // tids
    QSet<QString> m_deletedPosts;        // pids of deleted replies
    QSet<QString> m_highlightedThreads;  // tids
    QSet<QString> m_stuckThreads;        // tids
};
