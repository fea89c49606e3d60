#pragma once

#include <QString>
#include <QStringList>

// The plain-text reply of "uploadfile": the ids of the stored attachments, or why there are none.
struct AttachmentIds {
    enum class Outcome { Accepted, NotLoggedIn, Refused };

    Outcome outcome = Outcome::Refused;
    QStringList ids; // positive decimal numbers, in the order received

    // -1 is the login refusal. Otherwise the positive integers of the comma list, blanks around each piece
    // trimmed, are the stored attachments; pieces that are not one (empty, a word, zero, a negative
    // number) are skipped. A text without a positive integer is a refused upload.
    static AttachmentIds parse(const QString& text);
    // The ids as the follow-up request names them.
    QString attrid() const { return ids.join(QLatin1Char(',')); }
};
