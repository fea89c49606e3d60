/*
 * Shared drawing pieces for the group-buy screens, plus the deal detail's cell. ContentLift slides
 * a content widget up and down by animating its position, and remembers the target lift.
 * ImageButton paints a stretched picture, or a plain rounded box when the picture is missing.
 * TgDetailCell builds each row's views inside one child widget, m_row. Showing another row, or
 * being reused, deletes that child first.
 */
#include "app/groupbuy/TgDetailCell.h"

#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QResizeEvent>

#include "platform/services/TextMeasurer.h"
#include "platform/views/Labels.h"
#include "platform/views/StretchedImageView.h"

namespace tg {

void setScreenBackground(QWidget* screen) {
    // Without automatic background filling the widget would not paint the palette's Window colour.
    screen->setAutoFillBackground(true);
    QPalette palette = screen->palette();
    palette.setColor(QPalette::Window, QColor(0xeb, 0xeb, 0xeb));
    screen->setPalette(palette);
}

void addLine(QWidget* parent, int y) {
    auto* line = new QWidget(parent);
    line->setGeometry(20, y, 280, 1);
    // The line widget paints its palette colour only with auto fill on.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    // The light grey (two thirds white) at alpha 0.6.
    palette.setColor(QPalette::Window, QColor::fromRgbF(2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f, 0.6f));
    line->setPalette(palette);
}

ContentLift::ContentLift(QWidget* content, int margin)
    : QObject(content)
    , m_content(content)
    , m_margin(margin)
    , m_animation(new QPropertyAnimation(content, "pos", this)) {
    m_animation->setObjectName(QStringLiteral("ResizeForKeyBoard"));
    m_animation->setDuration(kDurationMs);
}

int ContentLift::liftFor(int fieldY, int margin, int viewHeight) {
    // Moves the content far enough that fieldY + margin sits at the keyboard's top edge. For
    // example, fieldY 182, margin 100 and viewHeight 416 give 282 - 200 = 82; a negative result
    // means it fits and becomes 0.
    const int lift = (fieldY + margin) - (viewHeight - kKeyboardHeight);
    return lift > 0 ? lift : 0;
}

void ContentLift::raiseFor(const QWidget* field, int viewHeight) {
    const int lift = liftFor(field->y(), m_margin, viewHeight);
    // A field that already fits leaves the content wherever it is, even if an earlier field lifted
    // it.
    if (lift >= 1)
        moveTo(lift);
}

void ContentLift::lower() {
    moveTo(0);
}

void ContentLift::moveTo(int lift) {
    // m_lift takes the target at once, which is why lift() reports where the content is heading.
    m_lift = lift;
    // Stopping first lets a new move start from wherever a running one left off, so switching
    // fields mid-slide does not jump.
    m_animation->stop();
    m_animation->setStartValue(m_content->pos());
    // Only y changes: a lift of 140 puts the content's top at -140.
    m_animation->setEndValue(QPoint(m_content->x(), -lift));
    m_animation->start();
}

ImageButton::ImageButton(const QString& title, const QString& backgroundName, const platform::EdgeInsets& caps,
                         QWidget* parent)
    : QPushButton(title, parent)
    , m_name(backgroundName)
    , m_caps(caps)
    , m_pixmap(platform::imageNamed(backgroundName)) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
}

void ImageButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!m_pixmap.isNull()) {
        platform::drawStretched(painter, rect(), m_pixmap, m_caps);
    } else {
        // Without the picture the button still reads as one.
        painter.setPen(QColor(0xcc, 0xcc, 0xcc));
        painter.setBrush(QColor(0xf2, 0xf2, 0xf2));
        // The half-point inset keeps the one-pixel outline inside the button's rectangle.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
    if (isDown())
        painter.fillRect(rect(), QColor(0, 0, 0, 40));
    painter.setPen(isEnabled() ? QColor(Qt::white) : QColor(255, 255, 255, 140));
    if (m_pixmap.isNull())
        painter.setPen(isEnabled() ? QColor(0x40, 0x40, 0x40) : QColor(0xa0, 0xa0, 0xa0));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace tg

namespace {

const platform::EdgeInsets kRowCaps{10, 0, 3, 0};

QLabel* rowLabel(QWidget* parent, const QString& name, const QRect& frame, int fontSize, const QString& text) {
    QLabel* label = platform::makeLabel(parent, name, platform::systemFont(fontSize));
    label->setGeometry(frame);
    label->setText(text);
    return label;
}

platform::StretchedImageView* icon(QWidget* parent, const QString& name, const QRect& frame) {
    // Icons use no stretch insets, so the picture scales as a whole to the frame.
    auto* view = new platform::StretchedImageView(name, {}, parent);
    view->setObjectName(name);
    view->setGeometry(frame);
    return view;
}

} // namespace

TgDetailCell::TgDetailCell(QWidget* parent)
    : TableViewCell(Style::Default, kReuseIdentifier, parent) {
    auto* background = new platform::StretchedImageView(QStringLiteral("table_detailcellbg_w.png"), kRowCaps);
    background->setFallbackColor(Qt::white);
    setBackgroundView(background);
    setBackgroundColor(Qt::transparent);
    // Rows are information, not choices, so tapping one shows no highlight.
    setSelectionStyle(SelectionStyle::None);
}

int TgDetailCell::timeAndSalesHeight(const QString& notice) {
    // The notice's measured height at 280 wide, plus 70 for the date line, the separator and
    // padding. A notice that measures 40 gives 110.
    return platform::TextMeasurer::heightForText(notice, platform::systemFont(15), 280) + 70;
}

QWidget* TgDetailCell::beginRow(const QString& name) {
    // Deleting the previous row widget takes all its labels and icons with it, so switching a cell
    // between rows leaves nothing stale.
    delete m_row;
    m_row = new QWidget(contentView());
    m_row->setObjectName(name);
    // The row fills the content view; resizeEvent() keeps it that way afterwards.
    m_row->setGeometry(contentView()->rect());
    m_row->show();
    return m_row;
}

void TgDetailCell::showTimeAndSales(const QString& endDate, const QString& nowNumber, const QString& notice) {
    QWidget* row = beginRow(QStringLiteral("timeAndSales"));
    icon(row, QStringLiteral("icon_lasttime.png"), QRect(20, 16, 16, 16));
    rowLabel(row, QStringLiteral("end_date"), QRect(39, 14, 140, 21), 14, endDate);
    icon(row, QStringLiteral("icon_buynum.png"), QRect(200, 16, 16, 16));
    rowLabel(row, QStringLiteral("now_number"), QRect(220, 14, 80, 21), 14, nowNumber + QStringLiteral("人购买"));
    icon(row, QStringLiteral("line_lighgray_h.png"), QRect(20, 40, 280, 1))->setFallbackColor(QColor(0xdd, 0xdd, 0xdd));
    // Subtracting the 70 again leaves just the notice's own height for its label, which starts at
    // y 51.
    const int n = timeAndSalesHeight(notice) - 70;
    QLabel* label = rowLabel(row, QStringLiteral("notice"), QRect(20, 51, 280, n), 15, notice);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TgDetailCell::showDescriptionLink() {
    QWidget* row = beginRow(QStringLiteral("descriptionLink"));
    rowLabel(row, QStringLiteral("descriptionLinkLabel"), QRect(20, 15, 280, 30), 18,
             QStringLiteral("查看商品详细介绍 > "));
}

void TgDetailCell::showPaymentHint() {
    QWidget* row = beginRow(QStringLiteral("paymentHint"));
    QLabel* label =
        rowLabel(row, QStringLiteral("paymentHintLabel"), QRect(20, 10, 280, 40), 14,
                 QStringLiteral("提示：团购使用支付宝网上付款。没有支付宝的用户，可到本城在线办公室线下支付。"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TgDetailCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    // The row is dropped and the pointer cleared, so rowContent() reports null until the next show
    // call.
    delete m_row;
    m_row = nullptr;
}

void TgDetailCell::resizeEvent(QResizeEvent* event) {
    TableViewCell::resizeEvent(event);
    // Only a row that exists is resized; between reuse and the next show there is none.
    if (m_row)
        m_row->setGeometry(contentView()->rect());
}
