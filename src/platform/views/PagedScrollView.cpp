/*
 * A horizontally scrolling strip whose finger, wheel and animated moves are all run by a
 * DragScroller that holds no offset of its own. The scroller reads m_offset, writes through
 * applyOffset, asks for the range 0..maximumContentOffset and, on release, asks settleTarget where
 * to rest. applyOffset is the one place the offset changes; it shifts the content widget to minus
 * the offset and refreshes the indicator, which shows only while a drag or animation is under way.
 * The advance timer comes from a swappable factory, is owned by the view, and its timeout is
 * re-emitted as advanceDue. PageControl just paints one dot per page.
 */
#include "platform/views/PagedScrollView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The default advance timer: a single-shot timer on the event loop.
class SystemAdvanceTimer : public AdvanceTimer {
public:
    // Single-shot, so each start yields at most one timeout; it is forwarded as the interface's
    // own signal.
    SystemAdvanceTimer() {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &AdvanceTimer::timeout);
    }
    // A negative delay is started as zero.
    void start(int delayMs) override { m_timer.start(std::max(0, delayMs)); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    int interval() const override { return m_timer.interval(); }

private:
    QTimer m_timer;
};

// The thin bar under the content that shows where the visible part lies, while the content moves.
class ScrollIndicator : public QWidget {
public:
    explicit ScrollIndicator(QWidget* parent)
        : QWidget(parent) {
        // The bar lets presses through to the strip beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("scrollIndicator"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 120));
        // A radius of half the height rounds the bar's ends into a pill.
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
};

// Held in a function-local static, so every view shares one factory that exists from its first
// use.
AdvanceTimer::Factory& timerFactory() {
    static AdvanceTimer::Factory factory;
    return factory;
}

} // namespace

AdvanceTimer::AdvanceTimer(QObject* parent)
    : QObject(parent) {}

AdvanceTimer::~AdvanceTimer() = default;

// A factory that returns null also falls back to the event-loop timer.
AdvanceTimer* AdvanceTimer::create() {
    if (const Factory& factory = timerFactory()) {
        if (AdvanceTimer* timer = factory())
            return timer;
    }
    return new SystemAdvanceTimer;
}

void AdvanceTimer::setFactory(Factory factory) {
    timerFactory() = std::move(factory);
}

// ---- PagedScrollView ----

PagedScrollView::PagedScrollView(QWidget* parent)
    : QWidget(parent)
    , m_scroller(new DragScroller(Qt::Horizontal, this)) {
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("contentView"));
    m_indicator = new ScrollIndicator(this);
    m_indicator->hide();
    // Goes through setAdvanceTimer so the view takes ownership and connects advanceDue.
    setAdvanceTimer(AdvanceTimer::create());

    // The strip follows the finger from where it went down, at half its pace past either end, and
    // settles on a page (or back inside the content) when let go.
    m_scroller->setFollowsFromPress(true);
    m_scroller->setOverscroll(DragScroller::Overscroll::HalfPace);
    // Drag and animation steps go through applyOffset, so they relayout the content and emit
    // scrolled like a direct move.
    m_scroller->setOffsetFunctions([this] { return m_offset; }, [this](qreal x) { applyOffset(x); });
    // The maximum is asked for on each call, so a later resize or content width is seen.
    m_scroller->setRangeFunctions([] { return 0.0; }, [this] { return maximumContentOffset(); });
    m_scroller->setSettleFunction([this](qreal offset, qreal start) { return settleTarget(offset, start); });
    m_scroller->watch(m_content);
    connect(m_scroller, &DragScroller::dragStarted, this, &PagedScrollView::willBeginDragging);
    connect(m_scroller, &DragScroller::dragReleased, this, [this] {
        updateIndicator();
        Q_EMIT didEndDragging();
    });
    connect(m_scroller, &DragScroller::motionEnded, this, [this] {
        updateIndicator();
        Q_EMIT scrollingEnded();
    });
}

PagedScrollView::~PagedScrollView() {
    // Halts any motion first, since the scroller's callbacks capture this view.
    m_scroller->stop();
}

void PagedScrollView::setContentWidth(int width) {
    m_contentWidth = std::max(0, width);
    layoutContent();
    // Keeps the offset in range: content 1000, width 320, offset 680, then content set to 600
    // gives a maximum of 280, so the offset becomes 280.
    applyOffset(std::clamp(m_offset, 0.0, maximumContentOffset()));
}

qreal PagedScrollView::maximumContentOffset() const {
    // Content narrower than the view gives 0, not a negative maximum.
    return std::max(0, m_contentWidth - width());
}

void PagedScrollView::setContentOffset(qreal x, bool animated) {
    if (!std::isfinite(x))
        return;
    const qreal target = std::clamp(x, 0.0, maximumContentOffset());
    m_scroller->stop();
    // The 1.0 is added because qFuzzyCompare cannot compare against zero. An animated move that is
    // already at its target still emits scrollingEnded, so a caller waiting for rest hears it.
    if (!animated || qFuzzyCompare(1.0 + target, 1.0 + m_offset)) {
        applyOffset(target);
        if (animated)
            Q_EMIT scrollingEnded();
        return;
    }
    m_scroller->scrollTo(target, kAnimationMs);
    updateIndicator();
}

int PagedScrollView::currentPage() const {
    if (width() <= 0)
        return 0;
    // Truncates: width 320 and offset 639 give page 1.
    return static_cast<int>(m_offset / width());
}

int PagedScrollView::pageCount() const {
    if (width() <= 0)
        return 0;
    // Rounds up: content 1000 at width 320 makes 4 pages, the last one partial.
    return (m_contentWidth + width() - 1) / width();
}

void PagedScrollView::setShowsHorizontalScrollIndicator(bool shows) {
    m_showsIndicator = shows;
    updateIndicator();
}

void PagedScrollView::setBackgroundColor(const QColor& color) {
    m_background = color;
    update();
}

// ---- advance ----

void PagedScrollView::scheduleAdvance(int delayMs) {
    if (m_timer)
        m_timer->start(delayMs);
}

void PagedScrollView::cancelAdvance() {
    if (m_timer)
        m_timer->stop();
}

bool PagedScrollView::isAdvanceScheduled() const {
    return m_timer && m_timer->isActive();
}

void PagedScrollView::setAdvanceTimer(AdvanceTimer* timer) {
    if (timer == m_timer)
        return;
    if (m_timer) {
        m_timer->stop();
        // Stopped and disconnected so the outgoing timer cannot fire advanceDue.
        m_timer->disconnect(this);
        delete m_timer;
    }
    m_timer = timer;
    if (m_timer) {
        // Reparented so the timer is deleted with the view.
        m_timer->setParent(this);
        connect(m_timer, &AdvanceTimer::timeout, this, &PagedScrollView::advanceDue);
    }
}

// ---- offset and animation ----

void PagedScrollView::applyOffset(qreal x) {
    // Compared before assigning. The layout still runs when the offset is unchanged, so a new
    // height or content width is applied.
    const bool changed = !qFuzzyCompare(1.0 + x, 1.0 + m_offset);
    m_offset = x;
    layoutContent();
    if (changed) {
        update();
        Q_EMIT scrolled();
    }
}

void PagedScrollView::layoutContent() {
    m_content->setGeometry(-qRound(m_offset), 0, std::max(m_contentWidth, 0), height());
    updateIndicator();
}

void PagedScrollView::updateIndicator() {
    if (!m_indicator)
        return;
    const bool moving = isDragging() || isAnimating();
    // Hidden when not moving, when switched off, or when the content fits the view.
    if (!m_showsIndicator || !moving || m_contentWidth <= width() || width() <= 0) {
        m_indicator->hide();
        return;
    }
    constexpr int kThickness = 3;
    const qreal share = qreal(width()) / m_contentWidth;
    // Width 320 and content 1280 give a share of 0.25 and length 80; offset 480 puts the bar at x
    // = 120. It is never shorter than 9 px.
    const int length = std::max(kThickness * 3, qRound(width() * share));
    const int x = qRound(std::clamp(m_offset * share, 0.0, qreal(width() - length)));
    m_indicator->setGeometry(x, height() - kThickness - 2, length, kThickness);
    m_indicator->raise();
    m_indicator->show();
}

// ---- painting and size ----

void PagedScrollView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The default transparent colour paints nothing.
    if (m_background.alpha() > 0)
        painter.fillRect(rect(), m_background);
}

void PagedScrollView::resizeEvent(QResizeEvent*) {
    layoutContent();
    applyOffset(std::clamp(m_offset, 0.0, maximumContentOffset()));
}

// ---- the finger ----

qreal PagedScrollView::settleTarget(qreal offset, qreal dragStartOffset) const {
    const qreal maximum = maximumContentOffset();
    if (!m_paging || width() <= 0)
        return std::clamp(offset, 0.0, maximum);
    const qreal page = width();
    const qreal moved = offset - dragStartOffset;
    // Width 320, drag from 0 released at 80: round(80/320) = 0, but 80 ≥ 64 (0.2 of a page) makes
    // the target page 1, offset 320. Released at 50, it returns to 0.
    const qreal startPage = std::round(dragStartOffset / page);
    qreal targetPage = std::round(offset / page);
    // A deliberate swipe turns the page even when it did not cross half of it.
    if (moved >= page * kPageTurnShare)
        targetPage = std::max(targetPage, startPage + 1);
    else if (moved <= -page * kPageTurnShare)
        targetPage = std::min(targetPage, startPage - 1);
    // The last page is cut off at the maximum, so a partial final page rests flush with the
    // content's end.
    return std::clamp(targetPage * page, 0.0, maximum);
}

void PagedScrollView::mousePressEvent(QMouseEvent* event) {
    // Ignored presses propagate to the parent widget.
    if (m_scroller->mousePress(event))
        event->accept();
    else
        event->ignore();
}

void PagedScrollView::mouseMoveEvent(QMouseEvent* event) {
    if (m_scroller->mouseMove(event))
        event->accept();
    else
        event->ignore();
}

void PagedScrollView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_scroller->mouseRelease(event))
        event->accept();
    else
        event->ignore();
}

void PagedScrollView::wheelEvent(QWheelEvent* event) {
    // Prefers the notch delta and falls back to a touchpad's pixel delta.
    const int delta = event->angleDelta().x() != 0 ? event->angleDelta().x() : event->pixelDelta().x();
    // A wheel during a drag is passed on so it does not fight the finger.
    if (delta == 0 || isDragging()) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_paging && width() > 0) {
        // One page per notch, from the page being shown or approached.
        const qreal base = isAnimating() ? m_scroller->motionTarget() : m_offset;
        // A negative delta moves forward, one page to the right.
        const qreal page = std::round(base / width()) + (delta < 0 ? 1 : -1);
        setContentOffset(page * width(), true);
        return;
    }
    // Without paging, one 120-unit notch moves the offset by 15 px.
    setContentOffset(m_offset - delta / 8.0, false);
}

// ---- PageControl ----

PageControl::PageControl(QWidget* parent)
    : QWidget(parent) {
    // The dots only display the page, so presses fall through to what lies below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PageControl::setNumberOfPages(int pages) {
    m_pages = std::max(0, pages);
    // Shrinking the count pulls the current page back into range; with no pages it is 0.
    m_current = std::clamp(m_current, 0, std::max(0, m_pages - 1));
    update();
}

void PageControl::setCurrentPage(int page) {
    m_current = std::clamp(page, 0, std::max(0, m_pages - 1));
    update();
}

void PageControl::paintEvent(QPaintEvent*) {
    if (m_pages <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    constexpr qreal kDot = 6;
    constexpr qreal kGap = 8;
    // Three pages span 3·6 + 2·8 = 34 px, centred in the widget.
    const qreal total = m_pages * kDot + (m_pages - 1) * kGap;
    qreal x = (width() - total) / 2;
    const qreal y = (height() - kDot) / 2;
    for (int i = 0; i < m_pages; ++i) {
        painter.setBrush(i == m_current ? QColor(255, 255, 255) : QColor(255, 255, 255, 110));
        painter.drawEllipse(QRectF(x, y, kDot, kDot));
        x += kDot + kGap;
    }
}

} // namespace platform
