/*
 * Builds one table row: a content area holding an optional image, a title label and a detail
 * label, with the cell's fill and a chevron or check accessory painted by the cell itself. Setters
 * store their state and then call relayout() when geometry changes, or only update() when just the
 * painting changes. relayout() sizes the background view, the content view (the cell width less
 * the accessory width) and any custom accessory view, then calls layoutContent(), which places the
 * image and labels according to the style. Layout runs again on resize, on a LayoutRequest from
 * the content view caught by the event filter, and whenever the image view's displayed image
 * changes.
 */
#include "platform/views/TableViewCell.h"

#include "platform/views/ElidedLabel.h"
#include "platform/views/ImageView.h"
#include "platform/views/Labels.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace platform {

namespace {

// Horizontal gap at the left of the image, between the image and the text, and at the right of the
// text.
constexpr int kPadding = 15;
// Width kept free at the right edge for a painted accessory; paintEvent centres the glyph inside
// this strip.
constexpr int kAccessoryWidth = 30;
// Space on each side of a custom accessory view; accessoryWidth() counts it twice.
constexpr int kAccessoryMargin = 10;
const QColor kDetailGrey(0x8e, 0x8e, 0x93);
const QColor kSelectedFill(0xd9, 0xd9, 0xd9);
const QColor kChevronGrey(0xc7, 0xc7, 0xcc);
const QColor kCheckBlue(0x00, 0x7a, 0xff);

} // namespace

TableViewCell::TableViewCell(Style style, const QString& reuseIdentifier, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
    , m_reuseIdentifier(reuseIdentifier) {
    // With an empty identifier the object name is left unset.
    if (!reuseIdentifier.isEmpty()) {
        setObjectName(reuseIdentifier);
    }
    m_contentView = new QWidget(this);
    m_contentView->setObjectName(QStringLiteral("contentView"));
    m_imageView = new ImageView(m_contentView);
    m_imageView->setObjectName(QStringLiteral("imageView"));
    m_imageView->setContentMode(ImageView::ContentMode::AspectFit);
    m_imageView->hide();
    // Where the text starts depends on the displayed image's size, so any change of picture moves
    // the labels.
    connect(m_imageView, &ImageView::displayedImageChanged, this, [this] { layoutContent(); });
    // One line ending in "…" when too long, as the phone's row title.
    m_textLabel = new ElidedLabel(m_contentView);
    styleLabel(m_textLabel, QStringLiteral("textLabel"), systemFont(17));
    // Only the Subtitle style uses the smaller 13-pixel detail line; Value1 puts the detail beside
    // the title at full 17 size.
    m_detailTextLabel = makeLabel(m_contentView, QStringLiteral("detailTextLabel"),
                                  systemFont(style == Style::Subtitle ? 13 : 17), kDetailGrey);
    if (style == Style::Value1) {
        m_detailTextLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // The Default style shows no detail, but the label is still created, so detailTextLabel()
    // never returns null.
    m_detailTextLabel->setVisible(style != Style::Default);
    // Labels and the image ask for a new layout when their content changes.
    m_contentView->installEventFilter(this);
}

TableViewCell::~TableViewCell() = default;

void TableViewCell::setAccessory(Accessory accessory) {
    // Setting the same accessory again skips both the layout and the repaint.
    if (m_accessory != accessory) {
        m_accessory = accessory;
        relayout();
        update();
    }
}

void TableViewCell::setAccessoryView(QWidget* view) {
    if (m_accessoryView == view) {
        return;
    }
    // The outgoing view is hidden and detached at once, then deleted through deleteLater(), so it
    // is not destroyed while one of its own events may still be running.
    if (m_accessoryView) {
        m_accessoryView->hide();
        m_accessoryView->setParent(nullptr);
        m_accessoryView->deleteLater();
    }
    m_accessoryView = view;
    if (view) {
        view->setParent(this);
        view->show();
    }
    relayout();
    update();
}

void TableViewCell::setBackgroundView(QWidget* view) {
    if (m_backgroundView == view) {
        return;
    }
    if (m_backgroundView) {
        m_backgroundView->hide();
        m_backgroundView->setParent(nullptr);
        m_backgroundView->deleteLater();
    }
    m_backgroundView = view;
    if (view) {
        view->setParent(this);
        // The view is sized to the whole cell and lowered below its siblings so the content draws
        // over it; relayout() keeps it full size on later resizes.
        view->setGeometry(rect());
        view->lower();
        view->show();
    }
    update();
}

void TableViewCell::setSelectionStyle(SelectionStyle style) {
    m_selectionStyle = style;
    update();
}

void TableViewCell::setSelected(bool selected) {
    if (m_selected != selected) {
        m_selected = selected;
        update();
    }
}

void TableViewCell::setHighlighted(bool highlighted) {
    if (m_highlighted != highlighted) {
        m_highlighted = highlighted;
        update();
    }
}

void TableViewCell::setBackgroundColor(const QColor& color) {
    m_backgroundColor = color;
    update();
}

// Resets only the row data listed here; the selection style, background colour, background view
// and a custom accessory view stay as they are.
void TableViewCell::prepareForReuse() {
    m_textLabel->clear();
    m_detailTextLabel->clear();
    // Clearing the placeholder too means that neither the final picture nor a loading picture from
    // the previous row shows.
    m_imageView->setImage(QImage());
    m_imageView->setPlaceholder(QImage());
    setAccessory(Accessory::None);
    setSelected(false);
    setHighlighted(false);
}

int TableViewCell::accessoryWidth() const {
    if (m_accessoryView) {
        // Example: a custom view with a hint width of 24 takes 24 + 2 × 10 = 44 points.
        return m_accessoryView->sizeHint().width() + 2 * kAccessoryMargin;
    }
    return m_accessory == Accessory::None ? 0 : kAccessoryWidth;
}

void TableViewCell::relayout() {
    if (m_backgroundView) {
        m_backgroundView->setGeometry(rect());
    }
    const int accessory = accessoryWidth();
    // The content view shrinks to zero width, never negative, when the cell is narrower than its
    // accessory.
    m_contentView->setGeometry(0, 0, qMax(0, width() - accessory), height());
    if (m_accessoryView) {
        const QSize hint = m_accessoryView->sizeHint();
        // The view is right-aligned inside the margin and centred vertically: a 320×44 cell with a
        // 24×24 hint puts it at x 286, y 10.
        m_accessoryView->setGeometry(width() - kAccessoryMargin - hint.width(), (height() - hint.height()) / 2,
                                     hint.width(), hint.height());
    }
    layoutContent();
}

void TableViewCell::layoutContent() {
    const int w = m_contentView->width();
    const int h = m_contentView->height();
    int textX = kPadding;

    const QImage shown = m_imageView->displayedImage();
    // The image slot disappears only when there is no picture and none is loading. While a picture
    // loads, a square slot is kept so the text does not shift when the picture arrives.
    if (shown.isNull() && !m_imageView->isLoading()) {
        // The constructor's connection lays the cell out again once a picture comes.
        m_imageView->hide();
    } else {
        // The slot is the content height less 8, which leaves 4 points above and below once
        // centred; for a height of 44 the side is 36.
        const int side = qMax(0, h - 8);
        // Pictures are shown at their own device-independent size and are only ever scaled down.
        // Example: 72×36 in a 36 side becomes 36×18, while a 20×20 picture stays 20×20.
        QSize size = shown.isNull() ? QSize(side, side) : shown.deviceIndependentSize().toSize();
        if (size.width() > side || size.height() > side) {
            size.scale(side, side, Qt::KeepAspectRatio);
        }
        m_imageView->setGeometry(kPadding, (h - size.height()) / 2, size.width(), size.height());
        m_imageView->show();
        // The text starts one padding past the image: a 36-wide image gives textX = 15 + 36 + 15 =
        // 66.
        textX = kPadding + size.width() + kPadding;
    }

    const int textWidth = qMax(0, w - textX - kPadding);
    switch (m_style) {
    case Style::Default:
        m_textLabel->setGeometry(textX, 0, textWidth, h);
        break;
    case Style::Subtitle: {
        const int th = m_textLabel->fontMetrics().height();
        const int dh = m_detailTextLabel->fontMetrics().height();
        // The two lines and their 2-point gap are centred as a block: h 44, th 20, dh 16 gives top
        // (44 − 38) / 2 = 3.
        const int top = (h - th - dh - 2) / 2;
        m_textLabel->setGeometry(textX, top, textWidth, th);
        m_detailTextLabel->setGeometry(textX, top + th + 2, textWidth, dh);
        break;
    }
    case Style::Value1: {
        // The detail takes its natural width, capped at about three quarters of the text width
        // using integer halves and quarters. Example: textWidth 275 gives a cap of 137 + 68 = 205.
        const int detailWidth = qMin(m_detailTextLabel->sizeHint().width(), textWidth / 2 + textWidth / 4);
        const int detailX = w - kPadding - detailWidth;
        m_detailTextLabel->setGeometry(detailX, 0, detailWidth, h);
        // The title stops 8 points short of the detail and clamps to zero width when the detail
        // fills the line.
        m_textLabel->setGeometry(textX, 0, qMax(0, detailX - 8 - textX), h);
        break;
    }
    }
}

void TableViewCell::resizeEvent(QResizeEvent*) {
    relayout();
}

bool TableViewCell::eventFilter(QObject* watched, QEvent* event) {
    // The event is not consumed: the base filter's result is returned, so the content view still
    // gets its LayoutRequest.
    if (watched == m_contentView && event->type() == QEvent::LayoutRequest) {
        layoutContent();
    }
    return QWidget::eventFilter(watched, event);
}

void TableViewCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Selection and highlight share a single fill, and neither shows when the selection style is
    // None.
    const bool lit = m_selectionStyle != SelectionStyle::None && (m_selected || m_highlighted);
    painter.fillRect(rect(), lit ? kSelectedFill : m_backgroundColor);

    // A custom accessory view takes the place of the painted glyph, so nothing is drawn under it.
    if (m_accessoryView || m_accessory == Accessory::None) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // The glyph is centred 2 points to the left of the middle of the reserved strip.
    const QPointF centre(width() - kAccessoryWidth / 2.0 - 2, height() / 2.0);
    QPainterPath path;
    if (m_accessory == Accessory::DisclosureIndicator) {
        path.moveTo(centre + QPointF(-3, -6));
        path.lineTo(centre + QPointF(3, 0));
        path.lineTo(centre + QPointF(-3, 6));
        painter.setPen(QPen(kChevronGrey, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    } else {
        path.moveTo(centre + QPointF(-6, 0));
        path.lineTo(centre + QPointF(-2, 5));
        path.lineTo(centre + QPointF(6, -6));
        painter.setPen(QPen(kCheckBlue, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    painter.drawPath(path);
}

} // namespace platform
