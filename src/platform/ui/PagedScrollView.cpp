/*
 * Shows a wide content widget in a horizontal strip, page by page, moving it left by the offset.
 * Offsets change through applyOffset, which lays out the content and the indicator and emits
 * scrolled on a real change. Animated moves run a QVariantAnimation that ends in scrollingEnded.
 * Drags come from the view's own mouse events, or from presses that start on a child, seen through
 * event filters on every widget under the content. A sideways move past kDragThreshold cancels the
 * child's press with a far-away release and becomes a drag, and releasing snaps to a page when
 * paging is on. A replaceable AdvanceTimer forwards its timeout to advanceDue, and PageControl
 * draws the page dots.
 */
#include "platform/ui/PagedScrollView.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The default advance timer: a single-shot timer on the event loop.
class SystemAdvanceTimer : public AdvanceTimer {
public:
    // Single-shot, so each start fires once; negative delays run as 0.
    SystemAdvanceTimer() {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &AdvanceTimer::timeout);
    }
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
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("scrollIndicator"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 120));
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
};

// Empty until setFactory is called; the function-local static exists from its first use.
AdvanceTimer::Factory& timerFactory() {
    static AdvanceTimer::Factory factory;
    return factory;
}

} // namespace

AdvanceTimer::AdvanceTimer(QObject* parent)
    : QObject(parent) {}

AdvanceTimer::~AdvanceTimer() = default;

// With no factory, or one that returns null, the system timer is used. setAdvanceTimer later takes
// ownership by reparenting.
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
    : QWidget(parent) {
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("contentView"));
    // Filters the content and its widget children now; widgets added later arrive through
    // ChildAdded in eventFilter.
    watch(m_content);
    m_indicator = new ScrollIndicator(this);
    m_indicator->hide();
    setAdvanceTimer(AdvanceTimer::create());
}

PagedScrollView::~PagedScrollView() {
    stopAnimation();
}

void PagedScrollView::setContentWidth(int width) {
    m_contentWidth = std::max(0, width);
    layoutContent();
    // Negative widths count as 0, and the offset is pulled back into range. At offset 200 in a
    // 100-wide view, shrinking the content from 300 to 200 moves the offset to 100.
    applyOffset(std::clamp(m_offset, 0.0, maximumContentOffset()));
}

qreal PagedScrollView::maximumContentOffset() const {
    // Zero when the content is no wider than the view.
    return std::max(0, m_contentWidth - width());
}

void PagedScrollView::setContentOffset(qreal x, bool animated) {
    if (!std::isfinite(x))
        return;
    const qreal target = std::clamp(x, 0.0, maximumContentOffset());
    stopAnimation();
    // One is added to both offsets so values near zero also compare fuzzily. An animated move that
    // is already at its target still emits scrollingEnded, so a caller waiting for the end is
    // answered.
    if (!animated || qFuzzyCompare(1.0 + target, 1.0 + m_offset)) {
        applyOffset(target);
        if (animated)
            Q_EMIT scrollingEnded();
        return;
    }
    animateTo(target);
}

int PagedScrollView::currentPage() const {
    if (width() <= 0)
        return 0;
    // Truncates: offset 150 in a 100-wide view stays page 1 until the offset reaches 200.
    return static_cast<int>(m_offset / width());
}

int PagedScrollView::pageCount() const {
    if (width() <= 0)
        return 0;
    // Rounds up: content 250 wide in a 100-wide view makes 3 pages.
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

bool PagedScrollView::isAnimating() const {
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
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

// The old timer is stopped, disconnected and deleted, and the new one is reparented so it dies
// with the view. A null timer leaves scheduleAdvance and cancelAdvance doing nothing.
void PagedScrollView::setAdvanceTimer(AdvanceTimer* timer) {
    if (timer == m_timer)
        return;
    if (m_timer) {
        m_timer->stop();
        m_timer->disconnect(this);
        delete m_timer;
    }
    m_timer = timer;
    if (m_timer) {
        m_timer->setParent(this);
        connect(m_timer, &AdvanceTimer::timeout, this, &PagedScrollView::advanceDue);
    }
}

// ---- offset and animation ----

void PagedScrollView::applyOffset(qreal x) {
    // Judged before storing. The content is laid out even when the offset is unchanged, but
    // scrolled fires only on a real move.
    const bool changed = !qFuzzyCompare(1.0 + x, 1.0 + m_offset);
    m_offset = x;
    layoutContent();
    if (changed) {
        update();
        Q_EMIT scrolled();
    }
}

void PagedScrollView::layoutContent() {
    // Rounded so the content sits on whole pixels; it spans the view's full height.
    m_content->setGeometry(-qRound(m_offset), 0, std::max(m_contentWidth, 0), height());
    updateIndicator();
}

void PagedScrollView::updateIndicator() {
    if (!m_indicator)
        return;
    const bool moving = m_dragging || isAnimating();
    if (!m_showsIndicator || !moving || m_contentWidth <= width() || width() <= 0) {
        m_indicator->hide();
        return;
    }
    constexpr int kThickness = 3;
    // Width 100 over content 400 gives share 0.25 and a 25-long bar, and offset 300 puts it at x
    // 75. Overscroll offsets are clamped so the bar stays inside the view.
    const qreal share = qreal(width()) / m_contentWidth;
    const int length = std::max(kThickness * 3, qRound(width() * share));
    const int x = qRound(std::clamp(m_offset * share, 0.0, qreal(width() - length)));
    m_indicator->setGeometry(x, height() - kThickness - 2, length, kThickness);
    m_indicator->raise();
    m_indicator->show();
}

void PagedScrollView::stopAnimation() {
    if (m_animation) {
        // Cleared and disconnected first so the finished handler neither runs nor applies its end
        // value. Deleted later because this may run inside the animation's own signal.
        QVariantAnimation* animation = m_animation;
        m_animation = nullptr;
        animation->disconnect(this);
        animation->stop();
        animation->deleteLater();
    }
}

void PagedScrollView::animateTo(qreal x) {
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(kAnimationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(m_offset);
    animation->setEndValue(x);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyOffset(value.toReal()); });
    connect(animation, &QVariantAnimation::finished, this, [this, animation, x] {
        // A finished signal from an animation that a newer one replaced is ignored.
        if (m_animation != animation)
            return;
        m_animation = nullptr;
        animation->deleteLater();
        // Ends on the exact target, whatever value the last eased frame had.
        applyOffset(x);
        updateIndicator();
        Q_EMIT scrollingEnded();
    });
    m_animation = animation;
    animation->start();
    // Called after start, so isAnimating sees Running and the indicator appears.
    updateIndicator();
}

// ---- painting and size ----

void PagedScrollView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A fully clear background paints nothing.
    if (m_background.alpha() > 0)
        painter.fillRect(rect(), m_background);
}

void PagedScrollView::resizeEvent(QResizeEvent*) {
    layoutContent();
    // A wider view has a smaller maximum, so the offset is clamped again.
    applyOffset(std::clamp(m_offset, 0.0, maximumContentOffset()));
}

// ---- the finger ----

void PagedScrollView::beginDrag(qreal x) {
    // The finger takes over from any running animation, at wherever the content stood.
    stopAnimation();
    m_dragging = true;
    m_dragStartX = x;
    m_dragStartOffset = m_offset;
    Q_EMIT willBeginDragging();
}

void PagedScrollView::moveDrag(qreal x) {
    // With maximum 200, a raw offset of 260 becomes 230 and −40 becomes −20.
    qreal offset = m_dragStartOffset - (x - m_dragStartX);
    // Past either end the content follows the finger at half the pace.
    const qreal maximum = maximumContentOffset();
    if (offset < 0)
        offset /= 2;
    else if (offset > maximum)
        offset = maximum + (offset - maximum) / 2;
    applyOffset(offset);
}

void PagedScrollView::endDrag(qreal x) {
    // The release point counts as a last move, so the offset matches the finger before a resting
    // place is chosen.
    moveDrag(x);
    m_dragging = false;
    updateIndicator();
    Q_EMIT didEndDragging();
    const qreal maximum = maximumContentOffset();
    qreal target = std::clamp(m_offset, 0.0, maximum);
    // Without paging the content only springs back from overscroll.
    if (m_paging && width() > 0) {
        const qreal page = width();
        const qreal moved = m_offset - m_dragStartOffset;
        const qreal startPage = std::round(m_dragStartOffset / page);
        // Take start offset 100 in a 100-wide view, released at 130: rounding gives page 1. When
        // the 30 moved reaches width × kPageTurnShare, the swipe makes it page 2 and the target
        // 200.
        qreal targetPage = std::round(m_offset / page);
        // A deliberate swipe turns the page even when it did not cross half of it.
        if (moved >= page * kPageTurnShare)
            targetPage = std::max(targetPage, startPage + 1);
        else if (moved <= -page * kPageTurnShare)
            targetPage = std::min(targetPage, startPage - 1);
        target = std::clamp(targetPage * page, 0.0, maximum);
    }
    // Already resting: scrollingEnded comes at once, without an animation.
    if (qFuzzyCompare(1.0 + target, 1.0 + m_offset)) {
        applyOffset(target);
        Q_EMIT scrollingEnded();
        return;
    }
    animateTo(target);
}

void PagedScrollView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // The press reached the view itself, so no child touch is pending. Dragging starts only after
    // kDragThreshold, in mouseMoveEvent.
    m_childTouch = false;
    m_pressed = true;
    // Mapping from global keeps these positions in the same coordinates that the child filter
    // computes.
    m_dragStartX = mapFromGlobal(event->globalPosition()).x();
}

void PagedScrollView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed) {
        event->ignore();
        return;
    }
    event->accept();
    const qreal x = mapFromGlobal(event->globalPosition()).x();
    if (!m_dragging) {
        if (qAbs(x - m_dragStartX) <= kDragThreshold)
            return;
        // Begun from the press point, so the first move catches up the threshold distance and the
        // content then follows the finger exactly.
        beginDrag(m_dragStartX);
    }
    moveDrag(x);
}

void PagedScrollView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressed || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    m_pressed = false;
    if (m_dragging)
        endDrag(mapFromGlobal(event->globalPosition()).x());
}

void PagedScrollView::wheelEvent(QWheelEvent* event) {
    // Horizontal deltas only; a vertical wheel is ignored and travels on to the parent.
    const int delta = event->angleDelta().x() != 0 ? event->angleDelta().x() : event->pixelDelta().x();
    if (delta == 0 || m_dragging) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_paging && width() > 0) {
        // One page per notch, from the page being shown or approached.
        const qreal base = m_animation ? m_animation->endValue().toReal() : m_offset;
        const qreal page = std::round(base / width()) + (delta < 0 ? 1 : -1);
        setContentOffset(page * width(), true);
        return;
    }
    // Free scrolling: a standard 120-unit notch moves 15 points.
    setContentOffset(m_offset - delta / 8.0, false);
}

void PagedScrollView::watch(QObject* object) {
    // Buttons over the pages take presses for themselves; watching them lets a swipe that starts on
    // one still move the pages.
    object->installEventFilter(this);
    for (QObject* child : object->children()) {
        if (child->isWidgetType())
            watch(child);
    }
}

bool PagedScrollView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ChildAdded: {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType())
            watch(child);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        // m_cancellingChildPress lets the synthetic release from cancelChildPress reach the child
        // unfiltered.
        if (watched != this && watched->isWidgetType() && !m_cancellingChildPress)
            return filterChildMouse(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool PagedScrollView::filterChildMouse(QWidget* target, QMouseEvent* event) {
    const QPointF pos = mapFromGlobal(event->globalPosition());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The innermost widget sees the press first; if it declines, it travels up to this view.
        if (event->button() == Qt::LeftButton && !m_pressed && !m_childTouch) {
            m_childTouch = true;
            m_childTarget = target;
            m_childStart = pos;
        }
        return false;
    case QEvent::MouseMove:
        // Moves are taken from the control so it does not react while the strip follows the
        // finger.
        if (m_childDragging) {
            moveDrag(pos.x());
            return true;
        }
        // m_pressed means the view itself got the press, and its own handlers run the drag.
        if (m_pressed || !m_childTouch || qAbs(pos.x() - m_childStart.x()) <= kDragThreshold)
            return false;
        // The finger moves sideways: the strip takes the touch over and the control lets go unclicked.
        cancelChildPress();
        beginDrag(m_childStart.x());
        m_childDragging = true;
        moveDrag(pos.x());
        return true;
    case QEvent::MouseButtonRelease:
        // Any release ends the pending child touch, so the next press can record a new target.
        m_childTouch = false;
        if (m_childDragging && event->button() == Qt::LeftButton) {
            m_childDragging = false;
            endDrag(pos.x());
            return true;
        }
        return false;
    default:
        return false;
    }
}

void PagedScrollView::cancelChildPress() {
    QWidget* target = m_childTarget;
    m_childTarget = nullptr;
    if (!target)
        return;
    // A release far outside: a button drops its pressed look and does not click.
    const QPointF away(-100000, -100000);
    QMouseEvent release(QEvent::MouseButtonRelease, away, target->mapToGlobal(away), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    m_cancellingChildPress = true;
    QCoreApplication::sendEvent(target, &release);
    m_cancellingChildPress = false;
}

// ---- PageControl ----

PageControl::PageControl(QWidget* parent)
    : QWidget(parent) {
    // The dots take no touches; clicks reach whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PageControl::setNumberOfPages(int pages) {
    m_pages = std::max(0, pages);
    // The current dot stays in range; with no pages it is 0.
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
    // Three pages make 3×6 + 2×8 = 34 points, centred in the width.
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
