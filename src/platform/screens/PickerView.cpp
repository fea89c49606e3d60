/*
 * Draws a text-row picker by hand as a turning wheel, with the selected row held in the middle
 * band. Two values drive the picture: m_selected is the row at rest in the middle, and
 * m_dragOffset shifts every row by some pixels during a drag or while the wheel settles. A release
 * either taps a row or chooses the row nearest the middle. Wheel notches and arrow keys step
 * between rows. selectRow moves silently, while tapRow and chooseByGesture also call
 * onDidSelectRow. settleFrom animates the offset back to zero, so a change of row looks like the
 * wheel turning.
 */
#include "platform/screens/PickerView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr int kSettleMs = 200;
// One notch of a mouse wheel.
constexpr int kWheelStep = 120;

} // namespace

PickerView::PickerView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pickerView"));
    // Choosing a row must not take the focus from a text field; arrows still work after Tab.
    setFocusPolicy(Qt::TabFocus);
    // paintEvent fills the whole widget itself, so Qt can skip clearing the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PickerView::setRows(const QStringList& rows) {
    m_rows = rows;
    if (m_settle)
        m_settle->stop();
    m_dragOffset = 0;
    // Keeps the selection inside the new rows. For example, row 7 with 3 new rows becomes 2, -1
    // with rows becomes 0, and no rows gives -1. onDidSelectRow is not called.
    m_selected = m_rows.isEmpty() ? -1 : std::clamp(m_selected, 0, static_cast<int>(m_rows.size()) - 1);
    update();
}

int PickerView::clampRow(int row) const {
    if (m_rows.isEmpty())
        return -1;
    return std::clamp(row, 0, static_cast<int>(m_rows.size()) - 1);
}

void PickerView::selectRow(int row, bool animated) {
    row = clampRow(row);
    if (row < 0 || row == m_selected)
        return;
    // Where the new row is drawn now, so the wheel turns from there.
    const qreal from = (row - m_selected) * kRowHeight + m_dragOffset;
    m_selected = row;
    if (animated && isVisible()) {
        settleFrom(from);
    } else {
        // A hidden widget, or a call without animation, jumps straight to rest.
        if (m_settle)
            m_settle->stop();
        m_dragOffset = 0;
    }
    update();
}

void PickerView::setShowsSelectionIndicator(bool on) {
    m_indicator = on;
    update();
}

// Unlike chooseByGesture, this tells the handler even when the tapped row is already selected. The
// handler is copied first so that a handler which replaces onDidSelectRow does not destroy the
// function that is running.
void PickerView::tapRow(int row) {
    if (row < 0 || row >= m_rows.size())
        return;
    selectRow(row, true);
    if (onDidSelectRow) {
        const auto handler = onDidSelectRow;
        handler(row);
    }
}

void PickerView::chooseByGesture(int row) {
    row = clampRow(row);
    if (row < 0 || row == m_selected)
        return;
    selectRow(row, true);
    if (onDidSelectRow) {
        const auto handler = onDidSelectRow;
        handler(row);
    }
}

void PickerView::settleFrom(qreal offset) {
    if (!m_settle) {
        // Created on first use as a child of the picker.
        m_settle = new QVariantAnimation(this);
        m_settle->setDuration(kSettleMs);
        m_settle->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_settle, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_dragOffset = value.toReal();
            update();
        });
    }
    // Stopping first lets a new settle take over from one that is still running.
    m_settle->stop();
    m_dragOffset = offset;
    m_settle->setStartValue(offset);
    m_settle->setEndValue(0.0);
    m_settle->start();
}

int PickerView::rowAt(int y) const {
    if (m_rows.isEmpty() || y < 0 || y >= height())
        return -1;
    const qreal fromCentre = y - height() / 2.0 - m_dragOffset;
    // For example, with a height of 216, no offset, selected row 3 and y 150, the distance from
    // the middle is 42. 42/36 + 0.5 rounds down to 1, so the result is row 4.
    const int row = m_selected + static_cast<int>(std::floor(fromCentre / kRowHeight + 0.5));
    return row >= 0 && row < m_rows.size() ? row : -1;
}

void PickerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor base = palette().color(QPalette::Base);
    painter.fillRect(rect(), base);

    const qreal centre = height() / 2.0;
    // Kept at 1 or more so that a zero height never divides by zero.
    const qreal half = std::max(centre, 1.0);
    if (m_indicator) {
        const QRectF band(0, centre - kRowHeight / 2.0, width(), kRowHeight);
        painter.fillRect(band, QColor(0, 0, 0, 12));
        painter.setPen(QPen(QColor(170, 170, 170), 1));
        painter.drawLine(band.topLeft(), band.topRight());
        painter.drawLine(band.bottomLeft(), band.bottomRight());
    }

    QFont rowFont = font();
    rowFont.setPixelSize(20);
    painter.setFont(rowFont);
    const QColor text = palette().color(QPalette::Text);
    for (int row = 0; row < m_rows.size(); ++row) {
        const qreal y = centre + (row - m_selected) * kRowHeight + m_dragOffset;
        const qreal distance = std::abs(y - centre);
        if (distance > half + kRowHeight)
            continue;
        // Rows flatten and fade as they turn away from the middle of the wheel.
        const qreal turn = std::min(distance / half, 1.0);
        painter.save();
        painter.setOpacity(1.0 - 0.7 * turn);
        painter.translate(0, y);
        painter.scale(1.0, std::cos(turn * 0.9));
        // Only the row within half a row of the middle uses the palette's text colour.
        painter.setPen(distance < kRowHeight / 2.0 ? text : QColor(110, 110, 110));
        painter.drawText(QRectF(8, -kRowHeight / 2.0, width() - 16, kRowHeight), Qt::AlignCenter, m_rows.at(row));
        painter.restore();
    }

    // Shade at the rim of the wheel.
    const int shade = static_cast<int>(height() / 3);
    QColor clear = base;
    clear.setAlpha(0);
    QLinearGradient top(0, 0, 0, shade);
    top.setColorAt(0, base);
    top.setColorAt(1, clear);
    painter.fillRect(QRect(0, 0, width(), shade), top);
    QLinearGradient bottom(0, height() - shade, 0, height());
    bottom.setColorAt(0, clear);
    bottom.setColorAt(1, base);
    painter.fillRect(QRect(0, height() - shade, width(), shade), bottom);
}

void PickerView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Grabbing the wheel while it settles stops it at rest, so the drag starts from a still
    // picture.
    if (m_settle && m_settle->state() == QAbstractAnimation::Running) {
        m_settle->stop();
        m_dragOffset = 0;
        update();
    }
    // A value of 0 or more marks a press in progress. The release resets it to -1.
    m_pressY = qRound(event->position().y());
    m_dragging = false;
    event->accept();
}

void PickerView::mouseMoveEvent(QMouseEvent* event) {
    if (m_pressY < 0 || m_rows.isEmpty())
        return;
    const int dy = qRound(event->position().y()) - m_pressY;
    // Moves shorter than the platform's drag distance still count as a tap.
    if (!m_dragging && std::abs(dy) < QApplication::startDragDistance())
        return;
    m_dragging = true;
    // The wheel stops half a row past its first and last rows.
    const qreal lowest = (m_selected - (m_rows.size() - 1)) * kRowHeight - kRowHeight / 2.0;
    const qreal highest = m_selected * kRowHeight + kRowHeight / 2.0;
    m_dragOffset = std::clamp(static_cast<qreal>(dy), lowest, highest);
    update();
    event->accept();
}

void PickerView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_pressY < 0) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressY = -1;
    event->accept();
    if (!m_dragging) {
        // A tap outside every row gives -1, which tapRow ignores.
        tapRow(rowAt(qRound(event->position().y())));
        return;
    }
    m_dragging = false;
    // The row nearest the middle band after the drag is the choice.
    const int target = clampRow(m_selected - static_cast<int>(std::lround(m_dragOffset / kRowHeight)));
    if (target == m_selected) {
        settleFrom(m_dragOffset);
        return;
    }
    chooseByGesture(target);
}

void PickerView::wheelEvent(QWheelEvent* event) {
    // Deltas are summed so that small touchpad steps add up. For example, 60 and then 60 make one
    // notch. Integer division leaves any remainder for the next event, and scrolling away from the
    // user moves to an earlier row.
    m_wheelDelta += event->angleDelta().y();
    const int steps = m_wheelDelta / kWheelStep;
    m_wheelDelta -= steps * kWheelStep;
    if (steps != 0)
        chooseByGesture(m_selected - steps);
    event->accept();
}

void PickerView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
        chooseByGesture(m_selected - 1);
        break;
    case Qt::Key_Down:
        chooseByGesture(m_selected + 1);
        break;
    case Qt::Key_Home:
        chooseByGesture(0);
        break;
    case Qt::Key_End:
        // With no rows the target is -1, which chooseByGesture ignores. Keys not handled here go
        // to QWidget.
        chooseByGesture(static_cast<int>(m_rows.size()) - 1);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace platform
