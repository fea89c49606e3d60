/*
 * Builds the chat table's rows from the data source's messages and draws them as three kinds of
 * cells. reloadData() copies every message into m_messages and turns them into m_rows with
 * bubbleRows(); the inner TableView then calls numberOfRows, heightForRow and cellForRow, which
 * read only those two lists by index. Each row kind dequeues its own reusable cell by identifier.
 * Bubble and typing cells lay out and paint through the same bubbleBox(), so the label, avatar and
 * painted bubble line up. Row heights come from the same text measurement the cells use, so each
 * row fits its bubble.
 */
#include "platform/views/BubbleTable.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "platform/services/TextMeasurer.h"
#include "platform/views/ImageView.h"
#include "platform/views/TableViewCell.h"

namespace platform {

namespace {

// These are reuse identifiers. cellForRow() casts whatever the table dequeues under one of them to
// the matching cell class, so each identifier must stay paired with exactly one cell class.
const QString kHeaderId = QStringLiteral("BubbleDateHeader");
const QString kBubbleId = QStringLiteral("BubbleCell");
const QString kTypingId = QStringLiteral("BubbleTyping");

// Space around the text inside a bubble, and around a bubble inside its row.
constexpr int kPadX = 12;
constexpr int kPadY = 8;
constexpr int kRowMargin = 5;
constexpr int kSideMargin = 8;
// This much room is reserved beside the bubble on the sender's side so that the tail, drawn past
// the box edge, stays inside the row.
constexpr int kTailWidth = 6;

const QColor kMineFill(162, 222, 96);
const QColor kOtherFill(236, 236, 236);
const QColor kHeaderInk(140, 140, 140);

// Fills a rounded box and a small triangular tail. The tail starts 14 points above the bottom edge
// and reaches kTailWidth points beyond the box on the sender's side. Callers must leave that room,
// which bubbleBox() does through its inset.
void paintBubble(QPainter& painter, const QRect& box, BubbleSide side) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(side == BubbleSide::Mine ? kMineFill : kOtherFill);
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    // The tail points at the sender's side, near the bottom.
    QPainterPath tail;
    const int y = box.bottom() - 14;
    if (side == BubbleSide::Mine) {
        tail.moveTo(box.right() - 4, y);
        tail.lineTo(box.right() + kTailWidth, box.bottom());
        tail.lineTo(box.right() - 10, box.bottom() - 4);
    } else {
        tail.moveTo(box.left() + 4, y);
        tail.lineTo(box.left() - kTailWidth, box.bottom());
        tail.lineTo(box.left() + 10, box.bottom() - 4);
    }
    // Box and tail are united into one path, so a single fill covers both as one shape.
    painter.drawPath(path.united(tail));
}

// The bubble's box inside a row of width `width`.
QRect bubbleBox(const QSize& text, BubbleSide side, int width, bool avatars) {
    // For example, 100×40 text in a 320-wide row with avatars gives a 124×56 box. The inset is 8 +
    // 6 + 40 + 8 = 62, so a Mine bubble starts at x = 320 - 62 - 124 = 134 and a SomeoneElse
    // bubble at x = 62. Both sit kRowMargin from the top.
    const int boxWidth = text.width() + 2 * kPadX;
    const int boxHeight = text.height() + 2 * kPadY;
    // Only the sender's side gets this reserve: the side margin, the tail and, with avatars, the
    // avatar column plus another margin. The far side of the bubble is bounded only by the
    // kTextWidth the text was measured at.
    const int inset = kSideMargin + kTailWidth + (avatars ? BubbleTable::kAvatarSize + kSideMargin : 0);
    const int x = side == BubbleSide::Mine ? width - inset - boxWidth : inset;
    return QRect(x, kRowMargin, boxWidth, boxHeight);
}

// A centred plain-text date between messages. It cannot be selected and is transparent, so the
// table's background shows through.
class DateHeaderCell : public TableViewCell {
public:
    DateHeaderCell()
        : TableViewCell(Style::Default, kHeaderId) {
        setObjectName(QStringLiteral("bubbleDateHeader"));
        setSelectionStyle(SelectionStyle::None);
        setBackgroundColor(Qt::transparent);
        m_label = new QLabel(contentView());
        m_label->setObjectName(QStringLiteral("bubbleDateText"));
        m_label->setTextFormat(Qt::PlainText);
        m_label->setAlignment(Qt::AlignCenter);
        QFont f = m_label->font();
        f.setPixelSize(12);
        m_label->setFont(f);
        QPalette p = m_label->palette();
        p.setColor(QPalette::WindowText, kHeaderInk);
        m_label->setPalette(p);
    }
    void setDate(const QDateTime& date) { m_label->setText(BubbleTable::headerText(date)); }

protected:
    // The label fills the whole content view and centres its text, so the header needs no
    // measurement.
    void layoutContent() override { m_label->setGeometry(contentView()->rect()); }

private:
    QLabel* m_label = nullptr;
};

// One message: a word-wrapped label over a bubble the cell paints itself, plus an avatar shown
// only while the table shows avatars. Layout and painting use m_textSize and m_side, which only
// fill() sets.
class BubbleCell : public TableViewCell {
public:
    BubbleCell()
        : TableViewCell(Style::Default, kBubbleId) {
        setObjectName(QStringLiteral("bubbleCell"));
        setSelectionStyle(SelectionStyle::None);
        setBackgroundColor(Qt::transparent);
        m_label = new QLabel(contentView());
        m_label->setObjectName(QStringLiteral("bubbleText"));
        // Plain text keeps markup in a message from being rendered as rich text.
        m_label->setTextFormat(Qt::PlainText);
        m_label->setWordWrap(true);
        m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_label->setFont(BubbleTable::textFont());
        // The label is translucent so the bubble painted by the cell shows behind the text.
        m_label->setAttribute(Qt::WA_TranslucentBackground);
        m_avatar = new ImageView(contentView());
        m_avatar->setObjectName(QStringLiteral("bubbleAvatar"));
        m_avatar->hide();
    }

    void fill(const BubbleData& bubble, bool avatars) {
        m_side = bubble.side;
        m_avatars = avatars;
        // The text is measured at kTextWidth with the label's font. This size, not the label's own
        // size hint, sets the box. bubbleRowHeight() measures the same way, so the row fits the
        // bubble.
        m_textSize = TextMeasurer::sizeForText(bubble.text, BubbleTable::textFont(), BubbleTable::kTextWidth);
        m_label->setText(bubble.text);
        // A dynamic property naming the sender's side; it is rewritten on every fill because cells
        // are reused.
        setProperty("side", bubble.side == BubbleSide::Mine ? QStringLiteral("mine") : QStringLiteral("someoneElse"));
        m_avatar->setVisible(avatars);
        if (avatars) {
            // A message without an avatar image gets a freshly drawn grey circle, so a reused cell
            // does not keep the previous sender's face.
            if (bubble.avatar.isNull())
                m_avatar->setImage(placeholderFace());
            else
                m_avatar->setImage(bubble.avatar);
        }
        // Layout and repaint happen at once because the geometry depends on the new text size and
        // side, not only on the cell's size.
        layoutContent();
        update();
    }

    BubbleSide side() const { return m_side; }

protected:
    void layoutContent() override {
        const QRect box = bubbleBox(m_textSize, m_side, contentView()->width(), m_avatars);
        m_label->setGeometry(box.adjusted(kPadX, kPadY, -kPadX, -kPadY));
        const int ax =
            m_side == BubbleSide::Mine ? contentView()->width() - kSideMargin - BubbleTable::kAvatarSize : kSideMargin;
        // box.bottom() is inclusive, hence the +1. A 56-high box at y 5 has bottom 60, which gives
        // avatar y 21 and a last avatar row of 60, level with the bubble. A 30-high box would put
        // the avatar at -5, so std::max clamps it to 5.
        m_avatar->setGeometry(ax, std::max(kRowMargin, box.bottom() - BubbleTable::kAvatarSize + 1),
                              BubbleTable::kAvatarSize, BubbleTable::kAvatarSize);
    }

    void paintEvent(QPaintEvent* event) override {
        TableViewCell::paintEvent(event);
        QPainter painter(this);
        // The box is computed in content-view coordinates, like the label's geometry. It is then
        // shifted by the content view's position because this painter draws on the cell itself.
        const QRect box =
            bubbleBox(m_textSize, m_side, contentView()->width(), m_avatars).translated(contentView()->pos());
        paintBubble(painter, box, m_side);
    }

private:
    // A grey disc inset by one pixel on a transparent square of avatar size, drawn anew on each
    // call.
    static QImage placeholderFace() {
        QImage face(BubbleTable::kAvatarSize, BubbleTable::kAvatarSize, QImage::Format_ARGB32_Premultiplied);
        face.fill(Qt::transparent);
        QPainter p(&face);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 200, 200));
        p.drawEllipse(face.rect().adjusted(1, 1, -1, -1));
        return face;
    }

    QLabel* m_label = nullptr;
    ImageView* m_avatar = nullptr;
    QSize m_textSize;
    BubbleSide m_side = BubbleSide::SomeoneElse;
    bool m_avatars = false;
};

// The typing bubble is painted only, with no child widgets. fill() gives it the side and whether
// to reserve the avatar column.
class TypingCell : public TableViewCell {
public:
    TypingCell()
        : TableViewCell(Style::Default, kTypingId) {
        setObjectName(QStringLiteral("typingBubble"));
        setSelectionStyle(SelectionStyle::None);
        setBackgroundColor(Qt::transparent);
    }
    void fill(BubbleSide side, bool avatars) {
        m_side = side;
        m_avatars = avatars;
        setProperty("side", side == BubbleSide::Mine ? QStringLiteral("mine") : QStringLiteral("someoneElse"));
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        TableViewCell::paintEvent(event);
        QPainter painter(this);
        const QRect box =
            bubbleBox(QSize(30, 14), m_side, contentView()->width(), m_avatars).translated(contentView()->pos());
        paintBubble(painter, box, m_side);
        painter.setBrush(QColor(150, 150, 150));
        for (int i = 0; i < 3; ++i)
            painter.drawEllipse(QPointF(box.left() + kPadX + 5 + i * 10, box.center().y() + 1), 3, 3);
    }

private:
    BubbleSide m_side = BubbleSide::SomeoneElse;
    bool m_avatars = false;
};

} // namespace

// Walks the messages once. With a 120-second interval, messages sent at 0, 90 and 300 seconds give
// header, bubble, bubble, header, bubble, because only the 210-second gap exceeds 120.
QList<BubbleRow> bubbleRows(const QList<BubbleData>& messages, qint64 snapIntervalSeconds, TypingBubble typing) {
    QList<BubbleRow> rows;
    for (int i = 0; i < messages.size(); ++i) {
        const BubbleData& message = messages.at(i);
        const bool first = i == 0;
        // A gap is judged only when both neighbouring dates are valid, so an invalid date never
        // starts a header after the first message. A gap of exactly snapIntervalSeconds does not
        // start one either. secsTo is negative for an earlier message, so out-of-order messages
        // get no header.
        const bool apart = !first && messages.at(i - 1).date.isValid() && message.date.isValid() &&
                           messages.at(i - 1).date.secsTo(message.date) > snapIntervalSeconds;
        if (first || apart)
            rows.append(BubbleRow{BubbleRow::Kind::DateHeader, i, message.date, message.side});
        rows.append(BubbleRow{BubbleRow::Kind::Bubble, i, message.date, message.side});
    }
    // The typing row always comes last and has message -1, so any lookup by its index must check
    // bounds.
    if (typing != TypingBubble::Nobody) {
        rows.append(BubbleRow{BubbleRow::Kind::Typing, -1, QDateTime(),
                              typing == TypingBubble::Me ? BubbleSide::Mine : BubbleSide::SomeoneElse});
    }
    return rows;
}

BubbleTable::BubbleTable(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("bubbleTable"));
    // The widget only hosts a plain TableView. It becomes that table's data source and delegate in
    // reloadData(), not here.
    m_table = new TableView(TableView::Style::Plain, this);
    m_table->setObjectName(QStringLiteral("bubbleTableView"));
    m_table->setSeparatorStyle(TableView::SeparatorStyle::None);
    m_table->setAllowsSelection(false);
    m_table->setBackgroundColor(Qt::white);
}

// Stops the data source's destroy notification so it cannot call back into a deleted table.
BubbleTable::~BubbleTable() {
    if (m_dataSource)
        m_dataSource->stopNotifying(this);
}

void BubbleTable::setBubbleDataSource(BubbleTableDataSource* dataSource) {
    // Only a different source is told to stop notifying.
    if (m_dataSource && m_dataSource != dataSource)
        m_dataSource->stopNotifying(this);
    m_dataSource = dataSource;
    if (dataSource) {
        // The messages already read stay shown; nothing is asked of a data source that is gone.
        dataSource->notifyOnDestroy(this, [this, dataSource] {
            // The comparison ignores a callback from a source this table has since replaced.
            if (m_dataSource == dataSource)
                m_dataSource = nullptr;
        });
    }
    // Detaching empties both lists and unhooks the TableView, without reloading it.
    if (!dataSource) {
        m_messages.clear();
        m_rows.clear();
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

void BubbleTable::reloadData() {
    m_messages.clear();
    if (m_dataSource) {
        // A negative count from the data source is read as zero.
        const int count = std::max(0, m_dataSource->rowsForBubbleTable(this));
        for (int i = 0; i < count; ++i)
            m_messages.append(m_dataSource->bubbleTableViewDataForRow(this, i));
        // The snap interval and typing bubble are read only here, so changing them shows only
        // after the next reloadData(). The avatar setting, by contrast, is read each time a cell
        // or height is asked for.
        m_rows = bubbleRows(m_messages, m_snapInterval, m_typing);
        m_table->setDataSource(this);
        m_table->setDelegate(this);
    } else {
        m_rows.clear();
    }
    // The table reloads in both cases, so a table without a source is emptied.
    m_table->reloadData();
}

QFont BubbleTable::textFont() {
    QFont f;
    f.setPixelSize(15);
    return f;
}

QString BubbleTable::headerText(const QDateTime& date) {
    // An invalid date gives an empty header rather than a formatted string.
    return date.isValid() ? date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

int BubbleTable::bubbleRowHeight(const QString& text) {
    const QSize size = TextMeasurer::sizeForText(text, textFont(), kTextWidth);
    // For example, text measured at 180×40 gives 40 + 16 + 10 = 66. heightForRow() raises this to
    // at least 50 while avatars show.
    return size.height() + 2 * kPadY + 2 * kRowMargin;
}

void BubbleTable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_table->setGeometry(rect());
}

// The chat has one section, so the section argument is ignored.
int BubbleTable::numberOfRows(TableView*, int) {
    return int(m_rows.size());
}

TableViewCell* BubbleTable::cellForRow(TableView* table, const IndexPath& indexPath) {
    // An out-of-range row falls back to a default BubbleRow. That is a Bubble kind with message
    // -1, so it shows as an empty bubble.
    const BubbleRow row = indexPath.row >= 0 && indexPath.row < m_rows.size() ? m_rows.at(indexPath.row) : BubbleRow();
    switch (row.kind) {
    case BubbleRow::Kind::DateHeader: {
        // The static_cast holds only because this identifier is registered by DateHeaderCell
        // alone.
        auto* cell = static_cast<DateHeaderCell*>(table->dequeueReusableCell(kHeaderId));
        if (!cell)
            cell = new DateHeaderCell;
        cell->setDate(row.date);
        return cell;
    }
    case BubbleRow::Kind::Typing: {
        auto* cell = static_cast<TypingCell*>(table->dequeueReusableCell(kTypingId));
        if (!cell)
            cell = new TypingCell;
        cell->fill(row.side, m_showAvatars);
        return cell;
    }
    // Bubble rows break out of the switch and share the code below it with any unhandled kind.
    case BubbleRow::Kind::Bubble:
        break;
    }
    auto* cell = static_cast<BubbleCell*>(table->dequeueReusableCell(kBubbleId));
    if (!cell)
        cell = new BubbleCell;
    // A bubble whose message index is out of range is filled with an empty BubbleData.
    cell->fill(row.message >= 0 && row.message < m_messages.size() ? m_messages.at(row.message) : BubbleData(),
               m_showAvatars);
    return cell;
}

qreal BubbleTable::heightForRow(TableView*, const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= m_rows.size())
        return 0;
    const BubbleRow& row = m_rows.at(indexPath.row);
    switch (row.kind) {
    case BubbleRow::Kind::DateHeader:
        return kHeaderHeight;
    case BubbleRow::Kind::Typing:
        return kTypingHeight;
    case BubbleRow::Kind::Bubble:
        break;
    }
    const QString text =
        row.message >= 0 && row.message < m_messages.size() ? m_messages.at(row.message).text : QString();
    const int height = bubbleRowHeight(text);
    // With avatars, a short message's row still fits the avatar plus its top and bottom margins.
    return m_showAvatars ? std::max(height, kAvatarSize + 2 * kRowMargin) : height;
}

} // namespace platform
