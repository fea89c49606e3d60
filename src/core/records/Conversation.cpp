#include "core/records/Conversation.h"

#include <QJsonObject>
#include <QStringDecoder>

#include "core/records/Reading.h"
#include "core/sysconfig.h"
#include "platform/services/Base64.h"
#include "platform/services/Json.h"

namespace json = platform::json;

namespace {

// The text of a message: Base64 of UTF-8, no percent decoding; empty when it does not decode.
QString messageText(const QJsonValue& title) {
    const QString encoded = json::text(title);
    if (encoded.isNull())
        return QString();
    const std::optional<QByteArray> bytes = platform::base64::decodeStrict(encoded.toLatin1());
    if (!bytes)
        return QString();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(*bytes);
    return decoder.hasError() ? QString() : text;
}

} // namespace

ConversationItem ConversationItem::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::object(value);
    const QString title =
        sysconfig::decodeBase64String(json::textOrEmpty(records::stringOnly(o.value(QLatin1String("title")))));
    return ConversationItem{json::text(o.value(QLatin1String("id"))), json::text(o.value(QLatin1String("author"))),
                            json::text(o.value(QLatin1String("authorid"))), title,
                            json::text(o.value(QLatin1String("createdAt")))};
}

QList<ConversationItem> ConversationItem::listFromJson(const QJsonValue& list) {
    return records::listOf<ConversationItem>(list, records::NonObjects::Skip, &ConversationItem::fromJson);
}

ConversationMessage ConversationMessage::fromJson(const QJsonValue& value) {
    const QJsonObject record = json::object(value);
    return ConversationMessage{messageText(records::stringOnly(record.value(QLatin1String("title")))),
                               json::integer(record.value(QLatin1String("createdAt"))),
                               json::integer(record.value(QLatin1String("authorid")))};
}

QList<ConversationMessage> ConversationMessage::listFromJson(const QJsonValue& list) {
    return records::listOf<ConversationMessage>(list, records::NonObjects::Skip, &ConversationMessage::fromJson);
}
