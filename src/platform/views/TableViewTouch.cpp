// Touch: presses highlight the row under them and a tap selects it; a drag (also one that starts on a
// control inside a row) scrolls, and the delegate hears when it begins and ends.

#include "platform/views/TableView.h"

#include "platform/views/TableViewCell.h"

#include <QMouseEvent>

namespace platform {

void TableView::setUpTouch() {
    connect(m_scroller, &DragScroller::touchBegan, this, [this](QPointF pos, bool mayTap) {
        m_pressedRow = mayTap && m_allowsSelection ? indexPathForRowAt(pos) : IndexPath{};
        highlightPressedRow(true);
    });
    connect(m_scroller, &DragScroller::dragStarted, this, [this] {
        highlightPressedRow(false);
        m_pressedRow = {};
        QPointer<TableView> alive(this);
        Q_EMIT dragStarted();
        if (alive && m_dataSource && m_delegate)
            m_delegate->willBeginDragging(this);
    });
    connect(m_scroller, &DragScroller::tapped, this, [this](QPointF pos) {
        highlightPressedRow(false);
        const IndexPath tapped = m_pressedRow;
        m_pressedRow = {};
        if (tapped.isValid() && indexPathForRowAt(pos) == tapped)
            selectRow(tapped);
    });
    // Listeners (pull-to-refresh) may change the insets, and so where the content comes to rest.
    connect(m_scroller, &DragScroller::dragReleased, this, &TableView::dragReleased);
    connect(m_scroller, &DragScroller::dragEnded, this, [this](bool willDecelerate) {
        if (m_dataSource && m_delegate)
            m_delegate->didEndDragging(this, willDecelerate);
    });
}

void TableView::highlightPressedRow(bool on) {
    if (TableViewCell* cell = m_visible.value(m_pressedRow, nullptr)) {
        cell->setHighlighted(on);
    }
}

void TableView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    ensureLoaded();
    m_scroller->mousePress(event);
}

void TableView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_scroller->isPressed()) {
        event->ignore();
        return;
    }
    event->accept();
    m_scroller->mouseMove(event);
}

void TableView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_scroller->isPressed() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    m_scroller->mouseRelease(event);
}

} // namespace platform
