// The upload reply on any text: an accepted list names positive ids in decimal without empty ones, each
// a piece of the text; a list reads back the same from its attrid and with a comma added at its end; -1
// and only -1 is the login refusal; a refusal names no id.

#include "FuzzCheck.h"
#include "core/AttachmentIds.h"
#include "platform/services/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    const AttachmentIds ids = AttachmentIds::parse(text);
    const qint64 value = platform::json::integerOfText(text.trimmed());

    FUZZ_CHECK((ids.outcome == AttachmentIds::Outcome::NotLoggedIn) == (value == -1), "-1 alone asks for a login");
    if (ids.outcome != AttachmentIds::Outcome::Accepted) {
        FUZZ_CHECK(ids.ids.isEmpty(), "a refusal names no attachment");
        return 0;
    }
    FUZZ_CHECK(!ids.ids.isEmpty(), "an accepted list names an attachment");
    // The pieces of the text, blanks and leading zeros taken off.
    QStringList pieces = text.split(QLatin1Char(','));
    for (QString& piece : pieces) {
        piece = piece.trimmed();
        while (piece.startsWith(QLatin1Char('0')))
            piece.remove(0, 1);
    }
    for (const QString& id : ids.ids) {
        FUZZ_CHECK(!id.isEmpty() && id.at(0) != u'0', "an id has no leading zero and is not empty");
        bool ok = false;
        FUZZ_CHECK(id.toLongLong(&ok) > 0 && ok, "an id is a positive number");
        FUZZ_CHECK(QString::number(id.toLongLong()) == id, "an id is written in decimal");
        FUZZ_CHECK(pieces.contains(id), "an id is a piece of the text");
    }
    FUZZ_CHECK(!ids.attrid().contains(QStringLiteral(",,")) && !ids.attrid().endsWith(QLatin1Char(',')),
               "no empty id is passed on");

    const AttachmentIds again = AttachmentIds::parse(ids.attrid());
    FUZZ_CHECK(again.outcome == AttachmentIds::Outcome::Accepted && again.ids == ids.ids, "attrid reads back");
    const AttachmentIds comma = AttachmentIds::parse(text + QLatin1Char(','));
    FUZZ_CHECK(comma.outcome == AttachmentIds::Outcome::Accepted && comma.ids == ids.ids,
               "a comma at the end changes nothing");
    return 0;
}
