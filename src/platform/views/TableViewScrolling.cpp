// Scrolling: the content offset, animated moves and the wheel. Dragging, coasting and the spring back
// past the ends are the platform's DragScroller's.

#include "platform/views/TableView.h"

#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Duration of an animated setContentOffset() in milliseconds.
constexpr int kScrollMs = 300;
constexpr qreal kWheelStep = 48; // points per notch

} // namespace

void TableView::setUpScroller() {
    // The scroller reads and writes the offset only through these calls, so every drag, coast and
    // spring-back goes through applyOffset().
    m_scroller->setOffsetFunctions([this] { return m_offset; }, [this](qreal y) { applyOffset(y); });
    m_scroller->setRangeFunctions([this] { return minimumContentOffset(); }, [this] { return maximumContentOffset(); });
    m_scroller->setOverscroll(DragScroller::Overscroll::RubberBand);
    connect(m_scroller, &DragScroller::motionEnded, this, &TableView::scrollingEnded);
}

void TableView::applyOffset(qreal y) {
    // A non-finite offset is dropped, so NaN never reaches the layout.
    if (!std::isfinite(y)) {
        return;
    }
    // Adding 1.0 makes the fuzzy comparison usable near zero. Layout always runs, but the signal
    // and the delegate call only fire on a real change.
    const bool changed = !qFuzzyCompare(1.0 + y, 1.0 + m_offset);
    m_offset = y;
    layoutContent();
    update();
    if (changed) {
        Q_EMIT scrolled();
        // The delegate is told only while a data source is set as well.
        if (m_dataSource && m_delegate) {
            m_delegate->didScroll(this);
        }
    }
}

void TableView::setContentOffset(qreal y, bool animated) {
    ensureLoaded();
    m_scroller->stop();
    // Moves of half a point or less jump directly instead of starting an animation.
    if (animated && std::isfinite(y) && qAbs(y - m_offset) > 0.5) {
        m_scroller->scrollTo(y, kScrollMs);
        return;
    }
    applyOffset(y);
}

void TableView::setContentInsetTop(qreal inset) {
    m_insetTop = qMax<qreal>(0, inset);
    layoutContent();
}

void TableView::setContentInsetBottom(qreal inset) {
    m_insetBottom = qMax<qreal>(0, inset);
}

void TableView::setScrollEnabled(bool enabled) {
    m_scroller->setEnabled(enabled);
}

void TableView::scrollToRow(const IndexPath& indexPath, ScrollPosition position, bool animated) {
    // Rows out of range are ignored.
    if (indexPath.row < 0 || indexPath.row >= numberOfRows(indexPath.section)) {
        return;
    }
    const QRectF row = rectForRow(indexPath);
    qreal y = m_offset;
    switch (position) {
    case ScrollPosition::Top:
        y = row.top();
        break;
    case ScrollPosition::Middle:
        y = row.center().y() - height() / 2.0;
        break;
    case ScrollPosition::Bottom:
        y = row.bottom() - height();
        break;
    case ScrollPosition::None:
        // With None the view scrolls as little as possible: a row above the visible top, below the
        // top inset, is aligned to that inset, a row below the bottom is aligned to the bottom,
        // and a fully visible row does not move.
        if (row.top() < m_offset + m_insetTop) {
            y = row.top() - m_insetTop;
        } else if (row.bottom() > m_offset + height()) {
            y = row.bottom() - height();
        } else {
            return;
        }
        break;
    }
    // Every target is clamped into the scroll range, so the last row cannot be scrolled to the top
    // of a short table.
    setContentOffset(std::clamp(y, minimumContentOffset(), maximumContentOffset()), animated);
}

void TableView::scrollToBottom(bool animated) {
    ensureLoaded();
    // The last section that has rows is used; a table with no rows does not scroll.
    for (int s = int(m_sections.size()) - 1; s >= 0; --s) {
        const int rows = int(m_sections[s].rowEnds.size());
        if (rows > 0) {
            scrollToRow({s, rows - 1}, ScrollPosition::Bottom, animated);
            return;
        }
    }
}

void TableView::wheelEvent(QWheelEvent* event) {
    if (!isScrollEnabled() || isDragging()) {
        event->ignore();
        return;
    }
    ensureLoaded();
    // A pixel delta is used when the device gives one. Otherwise one 120-unit notch is kWheelStep,
    // so an angle delta of 240 moves 96 points.
    qreal delta = event->pixelDelta().y();
    if (delta == 0) {
        delta = event->angleDelta().y() / 120.0 * kWheelStep;
    }
    if (delta == 0) {
        event->ignore();
        return;
    }
    event->accept();
    m_scroller->stop();
    // Wheel moves are clamped at the ends with no rubber band; a positive (upward) delta lowers
    // the offset.
    applyOffset(std::clamp(m_offset - delta, minimumContentOffset(), maximumContentOffset()));
}

} // namespace platform
