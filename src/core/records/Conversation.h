#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

// One conversation of the private-message list: the other member, the last message and its time.
struct ConversationItem {
    QString id;       // the conversation, the conversation screen's plid
    QString author;   // the other member's name
    QString authorid; // the other member's id
    QString title;    // decoded; a number as its digits; empty when missing or it does not decode
    QString createdAt;

    static ConversationItem fromJson(const QJsonValue& value);
    // The conversations of a list (a "getnotic" reply's activities.pmlist); anything but a list gives none,
    // an element that is no object none.
    static QList<ConversationItem> listFromJson(const QJsonValue& list);
    friend bool operator==(const ConversationItem&, const ConversationItem&) = default;
};

// One message of a conversation ("readnotic"): its text, when it was written and by whom.
struct ConversationMessage {
    // Base64 of UTF-8 on the wire, no percent escapes; a number as its digits; empty when missing or
    // undecodable.
    QString text;
    // Seconds since the epoch; 0 when missing.
    qint64 createdAt = 0;
    // The writer's id; 0 when missing.
    qint64 authorid = 0;

    static ConversationMessage fromJson(const QJsonValue& value);
    // The messages of a list (the reply's activities.pmlist); anything but a list gives none, an element
    // that is no object none.
    static QList<ConversationMessage> listFromJson(const QJsonValue& list);
    friend bool operator==(const ConversationMessage&, const ConversationMessage&) = default;
};
