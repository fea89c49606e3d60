#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class Members;

// The sample portal's user centre and private messages: member profiles, their thread, reply, favourite
// and friend lists, friend requests and conversations. Profiles come from "plugin/users.json", the threads
// from "plugin/readtid.json" and the conversations from "plugin/notic.json"; messages sent and friend
// requests made are kept while the portal runs.
class SampleUserCentre {
public:
    SampleUserCentre(QString dataDir, const Members& members);

    // The plugin functions answered here.
    static bool handles(const QString& func);
    // The plugin reply of a function handled here (texts still plain; encoded as the client reads them).
    QJsonObject answer(const QString& func, const QHash<QString, QString>& query, const QHash<QString, QString>& form);

    // "manager" with op=fav: the thread (tid) joins the favourites of the member logged in with uid and
    // token, newest first; des is the note. activities.status 1 when added, 2 with a msg when it is there
    // already, 0 for no thread, -1 without a login.
    QJsonObject favourite(const QHash<QString, QString>& form);

private:
    struct Message {
        QString authorid;
        QDateTime time;
        QString text;
    };
    struct Conversation {
        QString plid;
        QStringList members;
        QList<Message> messages;
    };
    struct Person {
        QString uid;
        QString name;
        QJsonObject profile;
    };

    void load();
    // The member a login names, when the id and token match a member of the forum.
    std::optional<QString> loggedIn(const QString& uid, const QString& token) const;
    std::optional<Person> person(const QString& uid, const QString& name) const;
    QList<QJsonObject> threadsOf(const Person& who, int infotype) const;

    QJsonObject userInfo(const QHash<QString, QString>& form) const;
    QJsonObject myInfo(const QHash<QString, QString>& query, const QHash<QString, QString>& form) const;
    QJsonObject addFriend(const QHash<QString, QString>& form);
    QJsonObject conversations(const QHash<QString, QString>& form) const;
    QJsonObject conversation(const QHash<QString, QString>& form) const;
    QJsonObject send(const QHash<QString, QString>& form);

    QString m_dataDir;
    const Members& m_members;
    bool m_loaded = false;
    int m_pageSize = 10;
    QHash<QString, Person> m_people;       // by uid
    QHash<QString, QJsonObject> m_threads; // by thread id
    QStringList m_threadOrder;             // thread ids, newest first
    QList<Conversation> m_conversations;
    QSet<QString> m_friendRequests; // "from>to"
    int m_nextPlid = 901;
};
