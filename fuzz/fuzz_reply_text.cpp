// The text of a reply row on any reply: no attachment tag is left, the one-pass removal gives what
// removing the first tag until none is left gives, smiley replacement leaves no code to replace, the
// row's text is the decoded message through both and capped whole at the row's length.

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

#include "FuzzCheck.h"
#include "core/records/ReplyText.h"
#include "platform/services/Base64.h"

namespace {

const QRegularExpression& tag() {
    static const QRegularExpression expression(QStringLiteral("\\[attach\\]\\d+\\[/attach\\]"));
    return expression;
}

// The plain definition, quadratic: only for small inputs.
QString removeFirstTagUntilNone(QString text) {
    for (QRegularExpressionMatch match = tag().match(text); match.hasMatch(); match = tag().match(text))
        text.remove(match.capturedStart(), match.capturedLength());
    return text;
}

constexpr qsizetype kReferenceLimit = 2048;

// A message as the server sends it: Base64 of the percent-encoded UTF-8 text.
QJsonValue encoded(const QString& text) {
    return QString::fromLatin1(platform::base64::encode(QUrl::toPercentEncoding(text)));
}

void checkCapped(const QString& full, const QString& shown) {
    if (full.size() <= replytext::kMaxShownLength) {
        FUZZ_CHECK(shown == full, "a text within the cap is shown whole");
        return;
    }
    const qsizetype kept = shown.size() - 1;
    FUZZ_CHECK(shown.endsWith(QChar(0x2026)), "a cut text ends in an ellipsis");
    FUZZ_CHECK(kept == replytext::kMaxShownLength || kept == replytext::kMaxShownLength - 1, "cut at the cap");
    FUZZ_CHECK(QStringView(shown).first(kept) == QStringView(full).first(kept), "the cut keeps the start");
    FUZZ_CHECK(!shown.at(kept - 1).isHighSurrogate(), "no character cut in half");
}

void checkText(const QString& text) {
    const QString kept = replytext::removeAttachTags(text);
    FUZZ_CHECK(!kept.contains(tag()), "no attachment tag left");
    FUZZ_CHECK(replytext::removeAttachTags(kept) == kept, "tag removal is done in one go");
    FUZZ_CHECK(kept.size() <= text.size(), "tag removal only removes");
    if (text.size() <= kReferenceLimit)
        FUZZ_CHECK(kept == removeFirstTagUntilNone(text), "same as removing the first tag until none is left");

    const QString smileys = replytext::replaceSmileys(text);
    FUZZ_CHECK(replytext::replaceSmileys(smileys) == smileys, "no smiley code left to replace");

    const QJsonValue message = encoded(text);
    const QString shown = replytext::displayText(message);
    FUZZ_CHECK(!shown.contains(tag()), "no attachment tag in the row's text");
    const QString processed = replytext::removeAttachTags(smileys);
    checkCapped(processed, shown);
    checkCapped(kept, replytext::measuredText(message));
}

// A text past the cap, through the row's steps without the message's encoding around them: encoding
// and decoding a text that long is most of a run's time, and short inputs check them.
void checkLongText(const QString& text) {
    const QString kept = replytext::removeAttachTags(text);
    FUZZ_CHECK(!kept.contains(tag()), "no attachment tag left");
    checkCapped(kept, replytext::capped(kept));
    // Tag removal over this length is most of the run: done again only when smileys changed the text.
    const QString smileys = replytext::replaceSmileys(text);
    if (smileys == text)
        return;
    const QString processed = replytext::removeAttachTags(smileys);
    FUZZ_CHECK(!processed.contains(tag()), "no attachment tag in the row's text");
    checkCapped(processed, replytext::capped(processed));
}

// Longer inputs find nothing shorter ones do not (tags and smiley codes are a few characters) and slow
// every run down: they are cut here.
constexpr std::size_t kMaxInput = 256;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLog();
    tag(); // compiled once, before the runs are timed
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    size = std::min(size, kMaxInput);
    const QByteArray input = fuzz::bytes(data, size);
    const QString text = QString::fromUtf8(input);
    checkText(text);
    // The input taken as the server's message itself: mostly undecodable, never a crash.
    FUZZ_CHECK(!replytext::displayText(QJsonValue(text)).isNull(), "an undecodable message shows empty");
    // Repeated past the cap, where inputs of the fuzzer's usual length never reach; one input in
    // sixty-four, as even without its encoding the long text is slow to check.
    if (size > 0 && data[0] % 64 == 0)
        checkLongText(text.repeated(replytext::kMaxShownLength / text.size() + 2));
    return 0;
}
