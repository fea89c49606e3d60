#pragma once

#include <QString>
#include <QStringList>

// The plain-text reply of "uploadfile": the ids of the stored attachments, or why there are none.
struct AttachmentIds {
    enum class Outcome { Accepted, NotLoggedIn, Refused };

    Outcome outcome = Outcome::Refused;
    QStringList ids; // positive decimal numbers, in the order received

    // A comma list whose first piece is a positive integer is a list of attachments: blanks around each
    // piece are trimmed, empty pieces skipped (some servers end the list with a comma), and any other
    // piece that is not a positive integer refuses the whole upload. -1 is the login refusal; anything
    // else is a refused upload.
    static AttachmentIds parse(const QString& text);
    // The ids as the follow-up request names them.
    QString attrid() const { return ids.join(QLatin1Char(',')); }
};
