/*
 * Reads the private-message list and the messages of one conversation. Titles and message text
 * pass through records::encodedText with a sysconfig Base64 decoder: decodeBase64String for a list
 * title, decodeBase64Text for a message. Ids and names stay text. A message's time and writer are
 * read as integers. Both list readers skip elements that are not objects.
 */
#include "core/records/Conversation.h"

#include <QJsonObject>

#include "core/records/Reading.h"
#include "core/sysconfig.h"
#include "platform/services/Json.h"

namespace json = platform::json;

ConversationItem ConversationItem::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::object(value);
    const QString title = records::encodedText(o.value(QLatin1String("title")), &sysconfig::decodeBase64String);
    return ConversationItem{json::text(o.value(QLatin1String("id"))), json::text(o.value(QLatin1String("author"))),
                            json::text(o.value(QLatin1String("authorid"))), title,
                            json::text(o.value(QLatin1String("createdAt")))};
}

QList<ConversationItem> ConversationItem::listFromJson(const QJsonValue& list) {
    return records::listOf<ConversationItem>(list, records::NonObjects::Skip, &ConversationItem::fromJson);
}

ConversationMessage ConversationMessage::fromJson(const QJsonValue& value) {
    const QJsonObject record = json::object(value);
    // Here createdAt and authorid are integers, 0 when missing, while ConversationItem keeps the
    // same keys as text.
    return ConversationMessage{records::encodedText(record.value(QLatin1String("title")), &sysconfig::decodeBase64Text),
                               json::integer(record.value(QLatin1String("createdAt"))),
                               json::integer(record.value(QLatin1String("authorid")))};
}

QList<ConversationMessage> ConversationMessage::listFromJson(const QJsonValue& list) {
    return records::listOf<ConversationMessage>(list, records::NonObjects::Skip, &ConversationMessage::fromJson);
}
