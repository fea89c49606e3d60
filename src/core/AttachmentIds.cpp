#include "core/AttachmentIds.h"

#include <algorithm>

#include "platform/services/Json.h"

AttachmentIds AttachmentIds::parse(const QString& text) {
    AttachmentIds out;
    const QString trimmed = text.trimmed();
    if (platform::json::integerOfText(trimmed) == -1) {
        out.outcome = Outcome::NotLoggedIn;
        return out;
    }
    // The server may store some photos and not others: every positive id is an attachment that exists, and
    // what stands between them (empty pieces, words, zero or negative numbers) names none.
    for (const QString& piece : trimmed.split(QLatin1Char(','))) {
        const QString id = piece.trimmed();
        const bool digits =
            !id.isEmpty() && std::all_of(id.begin(), id.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        bool ok = false;
        const qint64 value = digits ? id.toLongLong(&ok) : 0;
        if (ok && value > 0)
            out.ids.append(QString::number(value));
    }
    if (out.ids.isEmpty())
        return AttachmentIds{};
    out.outcome = Outcome::Accepted;
    return out;
}
