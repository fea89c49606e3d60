#include "core/records/ReplyText.h"

#include <array>
#include <vector>

#include "core/sysconfig.h"
#include "platform/services/Json.h"

namespace json = platform::json;

namespace {

struct Smiley {
    const char* code;
    char32_t emoji;
};

// The forum's smiley codes, replaced in this order; two codes share one face.
constexpr std::array<Smiley, 19> kSmileys{{
    {"{:6_350:}", 0x1F60A},  {"{:6_334:}", 0x1F614},  {"{:6_341:}", 0x1F600},  {"{:6_343:}", 0x1F637},
    {"{:6_365:}", 0x1F44F},  {"{:6_368:}", 0x1F339},  {"{:6_306:}", 0x1F60F},  {"{:6_297:}", 0x1F61D},
    {"{:12_696:}", 0x1F606}, {"{:12_695:}", 0x1F62F}, {"{:12_694:}", 0x1F615}, {"{:12_693:}", 0x1F60C},
    {"{:12_692:}", 0x1F628}, {"{:12_691:}", 0x1F61D}, {"{:12_690:}", 0x1F62D}, {"{:12_689:}", 0x1F47A},
    {"{:10_622:}", 0x1F63A}, {"{:10_615:}", 0x1F638}, {"{:10_600:}", 0x1F639},
}};

// The attachment tag the composer writes for an uploaded picture: kOpenTag, ASCII digits, kCloseTag.
constexpr QLatin1StringView kOpenTag("[attach]");
constexpr QLatin1StringView kCloseTag("[/attach]");

bool isTagDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

namespace replytext {

QString decoded(const QJsonValue& message) {
    const QString text = json::text(message);
    if (text.isNull())
        return QString(QLatin1String(""));
    const QString result = sysconfig::decodeBase64String(text);
    return result.isNull() ? QString(QLatin1String("")) : result;
}

Texts textsOf(const QString& decodedMessage) {
    Texts texts;
    texts.measured = capped(removeAttachTags(decodedMessage));
    // Without a smiley code both are one text.
    texts.shown = decodedMessage.contains(QLatin1String("{:"))
                      ? capped(removeAttachTags(replaceSmileys(decodedMessage)))
                      : texts.measured;
    return texts;
}

QString displayText(const QJsonValue& message) {
    return capped(removeAttachTags(replaceSmileys(decoded(message))));
}

QString measuredText(const QJsonValue& message) {
    return capped(removeAttachTags(decoded(message)));
}

QString replaceSmileys(QString text) {
    if (!text.contains(QLatin1String("{:")))
        return text;
    for (const Smiley& smiley : kSmileys)
        text.replace(QLatin1String(smiley.code), QString::fromUcs4(&smiley.emoji, 1));
    return text;
}

QString removeAttachTags(const QString& text) {
    if (!text.contains(kOpenTag))
        return text;
    // One pass: the text kept so far holds no tag, so a tag can only end at the character just added,
    // and its opening tag is then the last one kept. Removing it restores the state before that opening
    // tag, so pieces joined by a removal ("[att" + "ach]", or digits on both sides) still form tags.
    struct OpenTag {
        qsizetype end;           // where the text after the opening tag starts in `kept`
        qsizetype firstNonDigit; // the first non-digit after it, or -1 while only digits follow
    };
    std::vector<OpenTag> open;
    QString result(text.size(), Qt::Uninitialized);
    QChar* const kept = result.data();
    qsizetype size = 0;
    const auto keptEndsWith = [&](QLatin1StringView tag) {
        return size >= tag.size() && QStringView(kept + size - tag.size(), tag.size()) == tag;
    };
    for (const QChar c : text) {
        kept[size++] = c;
        if (!open.empty() && open.back().firstNonDigit < 0 && !isTagDigit(c))
            open.back().firstNonDigit = size - 1;
        if (c != u']')
            continue;
        if (keptEndsWith(kCloseTag)) {
            const qsizetype closeStart = size - kCloseTag.size();
            if (!open.empty() && open.back().firstNonDigit == closeStart && closeStart > open.back().end) {
                size = open.back().end - kOpenTag.size();
                open.pop_back();
                if (!open.empty() && open.back().firstNonDigit >= size)
                    open.back().firstNonDigit = -1;
            }
        } else if (keptEndsWith(kOpenTag)) {
            open.push_back({size, -1});
        }
    }
    if (size == 0)
        return QString(QLatin1String(""));
    result.truncate(size);
    result.squeeze();
    return result;
}

// A row lays its whole text out on the main thread whenever it is measured or painted: past this length
// that stalls scrolling, and no reply a person writes comes near it.
QString capped(QString text) {
    if (text.size() <= kMaxShownLength)
        return text;
    qsizetype cut = kMaxShownLength;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    text.truncate(cut);
    text.append(QChar(0x2026));
    text.squeeze();
    return text;
}

} // namespace replytext
