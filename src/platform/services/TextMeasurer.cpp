#include "platform/services/TextMeasurer.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QReadLocker>
#include <QReadWriteLock>
#include <QRect>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QWriteLocker>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace platform {

namespace {

// The label's own bounds for a word-wrapped layout: the text may be taller, the measurement is not cut.
constexpr int kLayoutHeight = 2000;

// The flags a QLabel with word wrap passes (tabs expand as in the label).
constexpr int kLabelFlags = Qt::AlignLeft | Qt::TextWordWrap | Qt::TextExpandTabs;

// Past these the kept advances start over, so a long session's caches stay small.
constexpr qsizetype kMaxFonts = 32;
constexpr qsizetype kMaxGlyphs = 1 << 16;
constexpr qsizetype kMaxWords = 1 << 15;

// The layout cuts a run of one script into pieces of at most this many characters.
constexpr qsizetype kMaxItemLength = 4096;

struct Laid {
    int width = 0;
    int height = 0;
    int lines = 0;
};

// The shaped layout, as QLabel measures a word-wrapped plain text.
QSize shapedSize(const QString& text, const QFont& font, int width) {
    const QFontMetrics metrics(font);
    return metrics.boundingRect(QRect(0, 0, width, kLayoutHeight), kLabelFlags, text).size();
}

int shapedLineCount(const QString& text, const QFont& font, int width) {
    QTextLayout layout;
    TextMeasurer::setUpLabelLayout(layout, text, font);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(qMax(0, width));
        ++lines;
    }
    layout.endLayout();
    return lines;
}

// What the layout takes from one character or word: the pen position after each of its characters, the
// overhang of its last glyph past its advance, and the line height its fonts need.
struct Piece {
    std::vector<float> x; // x[k]: advance of the first k + 1 characters
    float overhang = 0;
    float ascent = 0;
    float descent = 0;
};

struct FontCache {
    QHash<quint64, Piece> glyphs; // one character, keyed by script and code point
    QHash<QString, Piece> words;  // a run of narrow characters, keyed by script and text
};

// Shared by the main thread and the text workers; measurements copy out what they use under the lock.
struct Caches {
    QReadWriteLock lock;
    QHash<QString, FontCache> fonts;
};

Caches& caches() {
    static Caches shared;
    return shared;
}

enum class Kind : quint8 { Word, Space, Separator };

bool isFastScript(int script) {
    switch (script) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
        return true;
    default:
        return false;
    }
}

// A character of each script that puts the pieces after it in that script when they are shaped alone.
QChar scriptSample(int script) {
    switch (script) {
    case QChar::Script_Latin:
        return u'a';
    case QChar::Script_Greek:
        return QChar(0x03b1);
    case QChar::Script_Cyrillic:
        return QChar(0x0430);
    case QChar::Script_Han:
        return QChar(0x4e2d);
    case QChar::Script_Hiragana:
        return QChar(0x3042);
    case QChar::Script_Katakana:
        return QChar(0x30a2);
    case QChar::Script_Bopomofo:
        return QChar(0x3105);
    default:
        return QChar();
    }
}

// Whether a character is measured alone: CJK characters and punctuation, emoji. Runs of the other
// characters are shaped as one piece, so their kerning and ligatures are kept.
bool isWide(char32_t ucs4, int script) {
    return ucs4 >= 0x2e80 || script == QChar::Script_Han || script == QChar::Script_Hiragana ||
           script == QChar::Script_Katakana || script == QChar::Script_Bopomofo;
}

// Characters whose glyphs depend on their neighbours or that change direction: these texts are shaped.
bool isFastCharacter(char32_t ucs4) {
    if (ucs4 < 0x80)
        return ucs4 >= 0x20 ? ucs4 != 0x7f : (ucs4 == u'\t' || ucs4 == u'\n' || ucs4 == u'\r');
    switch (QChar::category(ucs4)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        break;
    }
    switch (QChar::direction(ucs4)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirPDF:
    case QChar::DirRLI:
    case QChar::DirLRI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return false;
    default:
        break;
    }
    // Skin tones and flags join the emoji next to them.
    if ((ucs4 >= 0x1f3fb && ucs4 <= 0x1f3ff) || (ucs4 >= 0x1f1e6 && ucs4 <= 0x1f1ff))
        return false;
    return isFastScript(QChar::script(ucs4));
}

// One piece of the text waiting to be shaped, and where its measure goes.
struct Missing {
    int script;
    qsizetype begin;
    qsizetype end;
    quint64 glyphKey;
    QString wordKey;
    // Only the overhang is wanted: the character ends a line inside a word measured as a whole.
    bool overhangOnly = false;
};

class FastLayout {
public:
    explicit FastLayout(const QString& text)
        : m_text(text) {}

    // Sorts the characters; false when the text needs the full layout.
    bool classify();
    Laid layOut(const QFont& font, int width);

private:
    struct LineResult {
        qsizetype length = 0;
        qsizetype trailing = 0;
        double natural = 0;
        double ascent = 0;
        double descent = 0;
    };

    void resolveScripts();
    void splitItems();
    void measurePieces();
    void shapeMissing(std::vector<Missing>& missing, FontCache& found);
    void apply(const Missing& missing, const Piece& piece);
    void apply(qsizetype begin, qsizetype end, int item, const Piece& piece);
    LineResult layOutLine(qsizetype from, double width) const;
    Laid layOutLines(int width) const;

    QString m_text;
    QFont m_font;
    qsizetype m_size = 0;
    std::vector<Kind> m_kind;
    std::vector<quint8> m_script;
    std::vector<bool> m_breakBefore;
    std::vector<int> m_item;
    std::vector<qsizetype> m_itemEnd;
    std::vector<double> m_itemAscent;
    std::vector<double> m_itemDescent;
    std::vector<double> m_advance;
    std::vector<double> m_overhang;
    double m_leading = 0;
    double m_ascent = 0;
    double m_descent = 0;
    QString m_fontKey;
};

bool FastLayout::classify() {
    m_size = m_text.size();
    m_kind.assign(m_size, Kind::Word);
    m_script.assign(m_size, QChar::Script_Common);
    // As the label lays its text out: "\r" is a space, "\n" a line separator.
    QChar* chars = m_text.data();
    for (qsizetype i = 0; i < m_size; ++i) {
        char32_t ucs4 = chars[i].unicode();
        if (ucs4 < 0x80) {
            if (ucs4 == u' ' || ucs4 == u'\r') {
                chars[i] = u' ';
                m_kind[i] = Kind::Space;
            } else if (ucs4 == u'\n') {
                chars[i] = QChar::LineSeparator;
                m_kind[i] = Kind::Separator;
            } else if (ucs4 < 0x20 || ucs4 == 0x7f) {
                // Tabs too: the layout sometimes sets a tab a whole stop further than its pen position says.
                return false;
            }
            continue;
        }
        if (QChar::isHighSurrogate(ucs4) && i + 1 < m_size && chars[i + 1].isLowSurrogate()) {
            ucs4 = QChar::surrogateToUcs4(chars[i], chars[i + 1]);
            if (!isFastCharacter(ucs4))
                return false;
            ++i;
            continue;
        }
        if (!isFastCharacter(ucs4))
            return false;
        if (QChar::isSpace(ucs4) && QChar::decompositionTag(ucs4) != QChar::NoBreak)
            m_kind[i] = Kind::Space;
    }
    return true;
}

Laid FastLayout::layOut(const QFont& font, int width) {
    m_font = font;
    m_breakBefore.assign(m_size + 1, false);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, m_text);
    for (qsizetype p = finder.toNextBoundary(); p > 0; p = finder.toNextBoundary())
        m_breakBefore[p] = true;

    const QFontMetricsF metrics(m_font);
    m_leading = metrics.leading();
    m_ascent = metrics.ascent();
    m_descent = metrics.descent();
    m_fontKey = m_font.key();

    resolveScripts();
    splitItems();
    measurePieces();
    return layOutLines(width);
}

// Characters of no script of their own (spaces, digits, punctuation, emoji) belong to the script before
// them, or at the start to the first script after them, as the layout groups them.
void FastLayout::resolveScripts() {
    const QChar* chars = m_text.constData();
    qsizetype start = 0;
    int script = QChar::Script_Common;
    const auto fill = [&](qsizetype end) {
        std::fill(m_script.begin() + start, m_script.begin() + end, quint8(script));
    };
    for (qsizetype i = 0; i < m_size; ++i) {
        char32_t ucs4 = chars[i].unicode();
        const qsizetype at = i;
        if (QChar::isHighSurrogate(ucs4) && i + 1 < m_size && chars[i + 1].isLowSurrogate()) {
            ucs4 = QChar::surrogateToUcs4(chars[i], chars[i + 1]);
            ++i;
        }
        const int next = QChar::script(ucs4);
        if (next == script || next <= QChar::Script_Common)
            continue;
        if (script <= QChar::Script_Common) {
            script = next;
            continue;
        }
        fill(at);
        start = at;
        script = next;
    }
    fill(m_size);
}

// Runs of one script, as the layout shapes them; line breaks apart from the text.
void FastLayout::splitItems() {
    m_item.assign(m_size, 0);
    qsizetype start = 0;
    const auto flagsOf = [&](qsizetype i) { return m_kind[i] == Kind::Separator ? 1 : 0; };
    int item = 0;
    for (qsizetype i = 0; i < m_size; ++i) {
        if (i > start && !m_text.at(i).isLowSurrogate() &&
            (flagsOf(i) != flagsOf(start) || m_script[i] != m_script[start] || i - start >= kMaxItemLength)) {
            m_itemEnd.push_back(i);
            start = i;
            ++item;
        }
        m_item[i] = item;
    }
    if (m_size > 0)
        m_itemEnd.push_back(m_size);
    // Line breaks need the font's own height; text raises it where a fallback font is taller.
    m_itemAscent.assign(m_itemEnd.size(), m_ascent);
    m_itemDescent.assign(m_itemEnd.size(), m_descent);
}

void FastLayout::apply(const Missing& missing, const Piece& piece) {
    if (missing.overhangOnly)
        m_overhang[missing.begin] = piece.overhang;
    else
        apply(missing.begin, missing.end, m_item[missing.begin], piece);
}

void FastLayout::apply(qsizetype begin, qsizetype end, int item, const Piece& piece) {
    if (m_text.at(begin).isHighSurrogate() && end - begin == 2) {
        m_advance[begin] = piece.x.back();
        m_advance[begin + 1] = 0;
    } else {
        float previous = 0;
        for (qsizetype k = 0; k < end - begin && k < qsizetype(piece.x.size()); ++k) {
            m_advance[begin + k] = piece.x[k] - previous;
            previous = piece.x[k];
        }
    }
    m_overhang[end - 1] = piece.overhang;
    m_itemAscent[item] = std::max(m_itemAscent[item], double(piece.ascent));
    m_itemDescent[item] = std::max(m_itemDescent[item], double(piece.descent));
}

void FastLayout::measurePieces() {
    m_advance.assign(m_size, 0);
    m_overhang.assign(m_size, 0);
    std::vector<Missing> missing;
    const QChar* chars = m_text.constData();
    {
        Caches& shared = caches();
        QReadLocker locker(&shared.lock);
        const auto font = shared.fonts.constFind(m_fontKey);
        const FontCache* cache = font == shared.fonts.constEnd() ? nullptr : &*font;
        qsizetype i = 0;
        while (i < m_size) {
            if (m_kind[i] == Kind::Separator) {
                ++i;
                continue;
            }
            const int item = m_item[i];
            const int script = m_script[i];
            char32_t ucs4 = chars[i].unicode();
            qsizetype end = i + 1;
            if (QChar::isHighSurrogate(ucs4) && end < m_size && chars[end].isLowSurrogate())
                ucs4 = QChar::surrogateToUcs4(chars[i], chars[end++]);
            if (m_kind[i] == Kind::Space || isWide(ucs4, script)) {
                const quint64 key = (quint64(script) << 32) | ucs4;
                const auto known = cache ? cache->glyphs.constFind(key) : QHash<quint64, Piece>::const_iterator();
                if (cache && known != cache->glyphs.constEnd())
                    apply(i, end, item, *known);
                else
                    missing.push_back({script, i, end, key, QString(), false});
                i = end;
                continue;
            }
            const qsizetype itemEnd = m_itemEnd[item];
            while (end < itemEnd && m_kind[end] == Kind::Word && !chars[end].isHighSurrogate() &&
                   !isWide(chars[end].unicode(), script))
                ++end;
            QString key(end - i + 1, Qt::Uninitialized);
            key[0] = QChar(0xe000 + script);
            std::copy(chars + i, chars + end, key.begin() + 1);
            const auto known = cache ? cache->words.constFind(key) : QHash<QString, Piece>::const_iterator();
            if (cache && known != cache->words.constEnd())
                apply(i, end, item, *known);
            else
                missing.push_back({script, i, end, 0, key, false});
            // A line may end inside the word (after "-" or "/"): the glyph there overhangs as it does alone.
            for (qsizetype p = i + 1; p < end; ++p) {
                if (!m_breakBefore[p])
                    continue;
                const quint64 glyph = (quint64(script) << 32) | chars[p - 1].unicode();
                const auto alone = cache ? cache->glyphs.constFind(glyph) : QHash<quint64, Piece>::const_iterator();
                if (cache && alone != cache->glyphs.constEnd())
                    m_overhang[p - 1] = alone->overhang;
                else
                    missing.push_back({script, p - 1, p, glyph, QString(), true});
            }
            i = end;
        }
    }
    if (missing.empty())
        return;
    FontCache found;
    shapeMissing(missing, found);
    Caches& shared = caches();
    QWriteLocker locker(&shared.lock);
    if (!shared.fonts.contains(m_fontKey) && shared.fonts.size() >= kMaxFonts)
        shared.fonts.clear();
    FontCache& cache = shared.fonts[m_fontKey];
    if (cache.glyphs.size() + found.glyphs.size() > kMaxGlyphs)
        cache.glyphs.clear();
    if (cache.words.size() + found.words.size() > kMaxWords)
        cache.words.clear();
    cache.glyphs.insert(found.glyphs);
    cache.words.insert(found.words);
}

// Shapes the missing pieces of each script in one layout, one piece a line, after a character that
// puts them in that script.
void FastLayout::shapeMissing(std::vector<Missing>& missing, FontCache& found) {
    std::stable_sort(missing.begin(), missing.end(),
                     [](const Missing& a, const Missing& b) { return a.script < b.script; });
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    for (size_t first = 0; first < missing.size();) {
        const int script = missing[first].script;
        QString probe;
        const QChar sample = scriptSample(script);
        if (!sample.isNull())
            probe.append(sample);
        struct Placed {
            size_t index;
            qsizetype start;
            qsizetype length;
        };
        std::vector<Placed> placed;
        size_t last = first;
        for (; last < missing.size() && missing[last].script == script; ++last) {
            const Missing& piece = missing[last];
            const bool seen =
                piece.wordKey.isNull() ? found.glyphs.contains(piece.glyphKey) : found.words.contains(piece.wordKey);
            if (seen)
                continue;
            if (!probe.isEmpty())
                probe.append(QChar::LineSeparator);
            placed.push_back({last, probe.size(), piece.end - piece.begin});
            probe.append(QStringView(m_text).mid(piece.begin, piece.end - piece.begin));
            if (piece.wordKey.isNull())
                found.glyphs.insert(piece.glyphKey, Piece());
            else
                found.words.insert(piece.wordKey, Piece());
        }
        QTextLayout layout(probe, m_font);
        layout.setTextOption(option);
        layout.beginLayout();
        auto next = placed.begin();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(1e6);
            if (next == placed.end() || line.textStart() != next->start)
                continue;
            const Missing& piece = missing[next->index];
            Piece measured;
            const qreal x0 = line.cursorToX(int(next->start));
            measured.x.resize(next->length);
            for (qsizetype k = 0; k < next->length; ++k)
                measured.x[k] = float(line.cursorToX(int(next->start + k + 1)) - x0);
            if (m_kind[piece.begin] != Kind::Space)
                measured.overhang = float(line.naturalTextWidth() - line.horizontalAdvance());
            measured.ascent = float(line.ascent());
            measured.descent = float(line.descent());
            if (piece.wordKey.isNull())
                found.glyphs.insert(piece.glyphKey, measured);
            else
                found.words.insert(piece.wordKey, measured);
            ++next;
        }
        layout.endLayout();
        for (size_t k = first; k < last; ++k) {
            const Missing& piece = missing[k];
            apply(piece,
                  piece.wordKey.isNull() ? found.glyphs.value(piece.glyphKey) : found.words.value(piece.wordKey));
        }
        first = last;
    }
}

// One line as the layout fills it: words are kept while they fit, spaces after the last kept word hang
// past the edge, a word wider than the whole line stands alone on it.
FastLayout::LineResult FastLayout::layOutLine(qsizetype from, double width) const {
    LineResult line;
    double lineWidth = 0;
    double wordWidth = 0;
    qsizetype wordLength = 0;
    double spaceWidth = 0;
    qsizetype spaceLength = 0;
    double seenAscent = 0;
    double seenDescent = 0;
    double overhang = 0; // of the last glyph whose overhang was taken, once taken
    bool overhangTaken = false;
    double previousOverhang = 0;
    bool spaceOrObject = false;
    int lastScript = -1;
    qsizetype pos = from;

    const auto extend = [&]() {
        if (line.length > 0 && lineWidth + wordWidth + spaceWidth + overhang > width)
            return false;
        lineWidth += wordWidth + spaceWidth;
        line.length += wordLength + spaceLength;
        line.ascent = std::max(line.ascent, seenAscent);
        line.descent = std::max(line.descent, seenDescent);
        wordWidth = spaceWidth = 0;
        wordLength = spaceLength = 0;
        return true;
    };

    bool ended = false;
    while (pos < m_size && !ended) {
        const int item = m_item[pos];
        seenAscent = std::max(seenAscent, m_itemAscent[item]);
        seenDescent = std::max(seenDescent, m_itemDescent[item]);
        if (m_script[pos] != lastScript) {
            // Another script is another font: the overhang is taken again from the last kept glyph.
            if (lastScript >= 0) {
                overhang = previousOverhang;
                overhangTaken = true;
            }
            lastScript = m_script[pos];
        }
        const qsizetype itemEnd = m_itemEnd[item];
        switch (m_kind[pos]) {
        case Kind::Separator:
            spaceOrObject = true;
            if (line.length == 0 && wordLength == 0) {
                line.ascent = std::max(line.ascent, m_ascent);
                line.descent = std::max(line.descent, m_descent);
            }
            ++wordLength;
            ++pos;
            overhang = previousOverhang;
            overhangTaken = true;
            lineWidth += wordWidth;
            line.length += wordLength;
            line.ascent = std::max(line.ascent, seenAscent);
            line.descent = std::max(line.descent, seenDescent);
            wordWidth = 0;
            wordLength = 0;
            ended = true;
            break;
        case Kind::Space:
            spaceOrObject = true;
            while (pos < itemEnd && m_kind[pos] == Kind::Space) {
                spaceWidth += m_advance[pos];
                ++spaceLength;
                ++pos;
            }
            if (spaceWidth > width)
                ended = true;
            break;
        case Kind::Word: {
            spaceOrObject = false;
            previousOverhang = pos > 0 ? m_overhang[pos - 1] : 0;
            bool breaks = false;
            do {
                wordWidth += m_advance[pos];
                ++wordLength;
                ++pos;
                if (pos < m_size && m_text.at(pos).isLowSurrogate()) {
                    ++wordLength;
                    ++pos;
                }
                if (pos >= m_size || m_kind[pos] != Kind::Word || m_breakBefore[pos]) {
                    breaks = true;
                    break;
                }
            } while (pos < itemEnd);
            if (breaks) {
                overhang = m_overhang[pos - 1];
                overhangTaken = true;
                if (!extend()) {
                    overhang = previousOverhang;
                    ended = true;
                    break;
                }
            }
            previousOverhang = m_overhang[pos - 1];
            break;
        }
        }
    }
    if (!ended)
        extend();
    if (!overhangTaken && !spaceOrObject && pos > 0)
        overhang = m_overhang[pos - 1];
    line.natural = lineWidth + overhang;
    if (line.length == 0) {
        line.natural += wordWidth;
        line.length = wordLength;
        line.ascent = std::max(line.ascent, seenAscent);
        line.descent = std::max(line.descent, seenDescent);
    }
    line.trailing = spaceLength;
    return line;
}

// Lines stacked as the label stacks them: each starts on a whole pixel, the font's leading between them.
Laid FastLayout::layOutLines(int width) const {
    const double lineWidth = qMax(0, width);
    double height = -m_leading;
    double widest = 0;
    int lines = 0;
    qsizetype from = 0;
    qsizetype lastLength = 0;
    while (true) {
        LineResult line;
        if (from >= m_size) {
            // After a final line break the layout adds an empty line of the font's height.
            if (lines > 0 && (lastLength == 0 || m_kind[m_size - 1] != Kind::Separator))
                break;
            line.ascent = m_ascent;
            line.descent = m_descent;
        } else {
            line = layOutLine(from, lineWidth);
            if (line.length + line.trailing == 0)
                return {-1, -1, -1};
        }
        height = std::ceil(height + m_leading);
        height += line.ascent + line.descent;
        widest = std::max(widest, line.natural);
        ++lines;
        from += line.length + line.trailing;
        lastLength = line.length;
    }
    return {int(std::ceil(widest)), int(std::ceil(height)), lines};
}

std::optional<Laid> measured(const QString& text, const QFont& font, int width) {
    FastLayout layout(text);
    if (!layout.classify())
        return std::nullopt;
    const Laid laid = layout.layOut(font, width);
    if (laid.lines < 0)
        return std::nullopt;
    return laid;
}

} // namespace

QSize TextMeasurer::sizeForText(const QString& text, const QFont& font, int width) {
    if (text.isEmpty())
        return QSize(0, 0);
    if (const auto laid = measured(text, font, width))
        return QSize(laid->width, laid->height);
    return shapedSize(text, font, width);
}

int TextMeasurer::heightForText(const QString& text, const QFont& font, int width) {
    return sizeForText(text, font, width).height();
}

int TextMeasurer::lineCount(const QString& text, const QFont& font, int width) {
    if (text.isEmpty())
        return 0;
    if (const auto laid = measured(text, font, width))
        return laid->lines;
    return shapedLineCount(text, font, width);
}

bool TextMeasurer::measuresWithoutShaping(const QString& text) {
    return !text.isEmpty() && FastLayout(text).classify();
}

void TextMeasurer::setUpLabelLayout(QTextLayout& layout, const QString& text, const QFont& font) {
    QString shown = text;
    bool tabs = false;
    for (QChar& c : shown) {
        if (c == u'\r')
            c = u' ';
        else if (c == u'\n')
            c = QChar::LineSeparator;
        else if (c == u'\t')
            tabs = true;
    }
    QTextOption option;
    if (tabs)
        option.setTabStopDistance(qRound(QFontMetricsF(font).horizontalAdvance(u'x') * 8));
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    layout.setText(shown);
    layout.setFont(font);
    layout.setTextOption(option);
}

} // namespace platform
