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
    const QStringList pieces = trimmed.split(QLatin1Char(','));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString id = pieces.at(i).trimmed();
        // The list's value is its first number: an empty first piece is a refusal, a later one is skipped.
        if (id.isEmpty() && i > 0)
            continue;
        const bool digits =
            !id.isEmpty() && std::all_of(id.begin(), id.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        bool ok = false;
        const qint64 value = digits ? id.toLongLong(&ok) : 0;
        if (!ok || value <= 0)
            return AttachmentIds{};
        out.ids.append(QString::number(value));
    }
    out.outcome = Outcome::Accepted;
    return out;
}
