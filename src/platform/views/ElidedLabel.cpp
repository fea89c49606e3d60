/*
 * Fits the label's plain text into its contents rect and paints it. layoutIn fits the text in one
 * given font, either as a single elided line or as the wrapped lines the height holds, and
 * layoutText retries it at smaller pixel sizes when something was cut and a minimum size is set.
 * Every query and paintEvent recompute the layout from scratch, so they agree with one another and
 * no layout is cached; the setters only store a value and call update().
 */
#include "platform/views/ElidedLabel.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace platform {

namespace {

const QString kEllipsis = QStringLiteral("\u2026");

} // namespace

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent) {
    // The layout measures text() as literal characters, so the label must show it the same way,
    // also when paintEvent hands the drawing to QLabel.
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setKeptEnding(const QString& ending) {
    m_keptEnding = ending;
    update();
}

void ElidedLabel::setMinimumFontSize(int pixelSize) {
    m_minimumFontSize = pixelSize;
    update();
}

ElidedLabel::Layout ElidedLabel::layoutIn(const QFont& font) const {
    Layout layout;
    layout.font = font;
    const QFontMetrics metrics(font);
    const QRect room = contentsRect();
    if (!wordWrap()) {
        // One line: line breaks read as spaces.
        QString line = text();
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // A line that fits is kept as it is and whole stays true.
        if (metrics.horizontalAdvance(line) <= room.width()) {
            layout.lines << line;
            return layout;
        }
        layout.whole = false;
        // With a kept ending the head is elided into what the ending leaves: a room 100 wide and
        // an ending 12 wide elide the head into 88. When the ending alone fills the room, the
        // whole line is elided and the ending may be cut.
        if (!m_keptEnding.isEmpty() && line.endsWith(m_keptEnding)) {
            const QString head = line.chopped(m_keptEnding.size());
            const int headRoom = room.width() - metrics.horizontalAdvance(m_keptEnding);
            if (headRoom > 0) {
                layout.lines << metrics.elidedText(head, Qt::ElideRight, headRoom) + m_keptEnding;
                return layout;
            }
        }
        layout.lines << metrics.elidedText(line, Qt::ElideRight, room.width());
        return layout;
    }
    // Wrapped: the lines the height holds (at least one), the last ending in "…" when text is left over.
    const int lineSpacing = std::max(1, metrics.lineSpacing());
    // Leading is added once because the last line needs none below it: a height of 50, leading 2
    // and spacing 17 give 52 / 17 = 3 lines.
    const int maxLines = std::max(1, (room.height() + metrics.leading()) / lineSpacing);
    const QStringList paragraphs = text().split(QLatin1Char('\n'));
    QTextOption option;
    // Breaking anywhere as well lets a word wider than the room wrap instead of running past the
    // edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        const QString& paragraph = paragraphs.at(p);
        QTextLayout textLayout(paragraph, font);
        textLayout.setTextOption(option);
        textLayout.beginLayout();
        QList<QPair<int, int>> spans;
        for (QTextLine line = textLayout.createLine(); line.isValid(); line = textLayout.createLine()) {
            line.setLineWidth(room.width());
            spans.append({line.textStart(), line.textLength()});
        }
        textLayout.endLayout();
        // An empty paragraph still takes one line, so blank lines keep their place.
        if (spans.isEmpty())
            spans.append({0, 0});
        for (qsizetype i = 0; i < spans.size(); ++i) {
            // Only the line that takes the last free slot can be cut, and only when text follows
            // it in this paragraph or a later one.
            const bool lastRoom = layout.lines.size() == maxLines - 1;
            const bool more = i + 1 < spans.size() || p + 1 < paragraphs.size();
            if (lastRoom && more) {
                QString rest = paragraph.mid(spans.at(i).first);
                for (qsizetype q = p + 1; q < paragraphs.size(); ++q)
                    rest += QLatin1Char(' ') + paragraphs.at(q);
                QString last = metrics.elidedText(rest, Qt::ElideRight, room.width());
                // When the joined rest fits the width, elidedText adds no mark, yet the line
                // breaks it stands for were dropped; eliding the rest with the ellipsis appended
                // makes the line end in one.
                if (!last.endsWith(kEllipsis))
                    last = metrics.elidedText(rest + kEllipsis, Qt::ElideRight, room.width());
                layout.lines << last;
                layout.whole = false;
                return layout;
            }
            // Trimming drops the spaces a wrap leaves at the ends of lines.
            layout.lines << paragraph.mid(spans.at(i).first, spans.at(i).second).trimmed();
        }
    }
    return layout;
}

ElidedLabel::Layout ElidedLabel::layoutText() const {
    Layout layout = layoutIn(font());
    if (layout.whole || m_minimumFontSize <= 0)
        return layout;
    // The largest type down to the minimum that holds the whole text, else the minimum, cut.
    QFont smaller = font();
    // A font set in points has no pixel size of its own, so QFontInfo supplies it. From 16 with a
    // minimum of 12 the loop tries 15, 14, 13 and 12 and, when none holds the text whole, ends on
    // the cut layout at 12.
    const int from = smaller.pixelSize() > 0 ? smaller.pixelSize() : QFontInfo(smaller).pixelSize();
    for (int size = from - 1; size >= m_minimumFontSize; --size) {
        smaller.setPixelSize(size);
        layout = layoutIn(smaller);
        if (layout.whole)
            break;
    }
    return layout;
}

QStringList ElidedLabel::shownLines() const {
    return layoutText().lines;
}

QString ElidedLabel::shownText() const {
    return shownLines().join(QLatin1Char('\n'));
}

QFont ElidedLabel::shownFont() const {
    return layoutText().font;
}

bool ElidedLabel::showsWholeText() const {
    return layoutText().whole;
}

QRect ElidedLabel::shownTextRect() const {
    const Layout layout = layoutText();
    if (text().isEmpty() || layout.lines.isEmpty())
        return {};
    const QFontMetrics metrics(layout.font);
    int width = 0;
    for (const QString& line : layout.lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    // One line's height plus a spacing for each further line: 3 lines with height 15 and spacing
    // 17 give 49.
    const QSize size(width, metrics.height() + (layout.lines.size() - 1) * metrics.lineSpacing());
    return QStyle::alignedRect(layoutDirection(), alignment(), size, contentsRect());
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    const Layout layout = layoutText();
    // Whole wrapped text in the label's own type: drawn exactly as a label wraps it (and as the text
    // heights are measured).
    if (wordWrap() && layout.whole && layout.font == font()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(layout.font);
    // The pen is chosen by hand because this drawing bypasses QLabel.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    if (layout.lines.size() <= 1) {
        // value(0) gives an empty string when there are no lines.
        painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, layout.lines.value(0));
        return;
    }
    const QFontMetrics metrics(layout.font);
    // The block fixes where the lines start vertically; each line then spans the full width with
    // only the horizontal alignment and steps down by the line spacing.
    const QRect block = shownTextRect();
    const int across = int(alignment() & Qt::AlignHorizontal_Mask);
    for (qsizetype i = 0; i < layout.lines.size(); ++i) {
        const QRect line(contentsRect().left(), block.top() + int(i) * metrics.lineSpacing(), contentsRect().width(),
                         metrics.height());
        painter.drawText(line, across | Qt::AlignTop | Qt::TextSingleLine, layout.lines.at(i));
    }
}

} // namespace platform
