#pragma once

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "platform/views/DragScroller.h"

class QMouseEvent;

namespace platform {

// A one-shot timer behind an interface, so that what it decides (when a slideshow moves on) can be
// driven by hand in tests. Starting it again replaces the pending timeout.
class AdvanceTimer : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<AdvanceTimer*()>;

    explicit AdvanceTimer(QObject* parent = nullptr);
    ~AdvanceTimer() override;

    virtual void start(int delayMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // The delay of the last start.
    virtual int interval() const = 0;

    // A new timer: from the factory when one is set, else one on the event loop's clock.
    static AdvanceTimer* create();
    // Tests install a factory of hand-ticked timers; an empty one restores the default.
    static void setFactory(Factory factory);

Q_SIGNALS:
    void timeout();
};

// A horizontally scrolling strip of content, optionally paged: the content is a widget of the given
// width and the view's height; dragging (also when the press starts on a button inside) moves it, and
// with paging on a released drag settles on a whole page. It can hold one pending advance: scheduling
// another replaces it, so at most one advance chain runs per view.
class PagedScrollView : public QWidget {
    Q_OBJECT
public:
    // A press that moves farther than this sideways becomes a drag instead of a tap.
    static constexpr qreal kDragThreshold = DragScroller::kDragThreshold;
    // A drag at least this share of a page turns to the next page on release.
    static constexpr qreal kPageTurnShare = 0.2;
    static constexpr int kAnimationMs = 300;

    explicit PagedScrollView(QWidget* parent = nullptr);
    ~PagedScrollView() override;

    // Pages and other content go into this widget; it spans the content width and the view's height.
    QWidget* contentView() const { return m_content; }

    int contentWidth() const { return m_contentWidth; }
    void setContentWidth(int width);

    qreal contentOffset() const { return m_offset; }
    // Moves the content so that `x` is at the left edge; clamped to the content. Animated moves take
    // kAnimationMs and report every step; a drag or a new move stops one under way.
    void setContentOffset(qreal x, bool animated = false);
    qreal maximumContentOffset() const;

    bool isPagingEnabled() const { return m_paging; }
    void setPagingEnabled(bool paging) { m_paging = paging; }
    // The page whose left edge the offset has passed (offset / width, whole part); 0 without a width.
    int currentPage() const;
    int pageCount() const;

    bool showsHorizontalScrollIndicator() const { return m_showsIndicator; }
    void setShowsHorizontalScrollIndicator(bool shows);
    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor& color);

    bool isDragging() const { return m_scroller->isDragging(); }
    bool isAnimating() const { return m_scroller->isMoving(); }

    // The advance: advanceDue() fires once after the delay. Scheduling replaces a pending one.
    void scheduleAdvance(int delayMs);
    void cancelAdvance();
    bool isAdvanceScheduled() const;
    // Takes ownership of the timer and drops the one it had (and its pending advance).
    void setAdvanceTimer(AdvanceTimer* timer);
    AdvanceTimer* advanceTimer() const { return m_timer; }

Q_SIGNALS:
    // The offset changed, by a drag, an animation step or a direct move.
    void scrolled();
    void willBeginDragging();
    void didEndDragging();
    // An animated move (or a released drag settling) came to rest.
    void scrollingEnded();
    void advanceDue();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void applyOffset(qreal x);
    void layoutContent();
    void updateIndicator();
    // Where a released drag comes to rest: a whole page with paging on, else the nearest offset in range.
    qreal settleTarget(qreal offset, qreal dragStartOffset) const;

    QWidget* m_content = nullptr;
    int m_contentWidth = 0;
    qreal m_offset = 0;
    bool m_paging = false;
    bool m_showsIndicator = true;
    QColor m_background = Qt::transparent;
    QWidget* m_indicator = nullptr;
    AdvanceTimer* m_timer = nullptr;
    DragScroller* m_scroller;
};

// The page indicator under a slideshow: one dot per page, the current one bright.
class PageControl : public QWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr);

    int numberOfPages() const { return m_pages; }
    void setNumberOfPages(int pages);
    int currentPage() const { return m_current; }
    // Clamped to the pages there are.
    void setCurrentPage(int page);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_pages = 0;
    int m_current = 0;
};

} // namespace platform
