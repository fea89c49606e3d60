#pragma once

#include <QJsonValue>
#include <QString>

// The text of a reply as its row shows it: the server's encoded message decoded, smiley codes turned
// into emoji and attachment tags removed. No widgets, so it can be checked on its own.
namespace replytext {

// The most characters of a reply a row shows; a longer text is cut there and ends in "…".
constexpr qsizetype kMaxShownLength = 20000;

// Base64, UTF-8 and percent escapes undone; empty (not null) when the message is missing or undecodable.
QString decoded(const QJsonValue& message);
// The row's text and the text it is measured on, from one decoded message (decoded() above).
struct Texts {
    QString shown;
    QString measured;
};
Texts textsOf(const QString& decodedMessage);

// The row's text: decoded, smiley codes turned into emoji, attachment tags removed, capped; empty when
// the message is missing or undecodable.
QString displayText(const QJsonValue& message);
// The text a row is measured on: decoded, without attachment tags, smiley codes kept, capped.
QString measuredText(const QJsonValue& message);
// Smiley codes replaced by their emoji, in table order.
QString replaceSmileys(QString text);
// Attachment tags ("[attach]" digits "[/attach]") removed until none is left: a tag that forms when an
// inner one goes, goes too.
QString removeAttachTags(const QString& text);
// The text cut to kMaxShownLength characters (never inside a character) followed by "…", or as it is.
QString capped(QString text);

} // namespace replytext
