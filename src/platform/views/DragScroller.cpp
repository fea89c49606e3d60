/*
 * Turns mouse presses and moves on a host widget into scrolling along one axis. It adds
 * rubber-band resistance past the ends, coasting after a flick, and animated spring-back or
 * settling. The owner supplies offset, range and optional settle functions and forwards the host's
 * mouse events to mousePress, mouseMove and mouseRelease. The owner may also call watch() so that
 * a drag starting on a control inside is taken over once it passes the threshold. A touch runs
 * beginTouch, then moveTouch, then endTouch, then settles; m_motion records which motion owns the
 * offset, and emitting paths recheck a QPointer because listeners may delete the scroller.
 */
#include "platform/views/DragScroller.h"

#include <QAbstractAnimation>
#include <QChildEvent>
#include <QCoreApplication>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QVariantAnimation>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Only samples from the last 100 ms set the release speed. A release that comes later than that
// after the last move counts as no flick.
constexpr qint64 kVelocityWindowMs = 100;
constexpr qreal kMaxVelocity = 6; // points per millisecond
// A release slower than kMinCoastVelocity does not coast, and a coast ends once it decays below
// kStopVelocity.
constexpr qreal kMinCoastVelocity = 0.05;
constexpr qreal kStopVelocity = 0.02;
// These are per-millisecond decay factors. At 0.998 a coast loses about 18% of its speed every 100
// ms; at 0.9, past an end, nearly all of it.
constexpr qreal kDecelerationPerMs = 0.998;
constexpr qreal kOverscrollDecelerationPerMs = 0.9;
constexpr qreal kRubberBandFactor = 0.55;

// Coasting on Qt's animation clock: an open-ended animation whose every frame is one step of the decay.
class CoastAnimation : public QAbstractAnimation {
public:
    CoastAnimation(std::function<void(qreal)> step, QObject* parent)
        : QAbstractAnimation(parent)
        , m_step(std::move(step)) {}
    // A duration of -1 makes the animation run until it is stopped.
    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int currentTime) override {
        // Each frame passes the milliseconds since the previous frame. The value is clamped to
        // 1..50, so a stalled frame does not throw the content far.
        const int dt = currentTime - m_last;
        m_last = currentTime;
        if (dt > 0)
            m_step(std::clamp<qreal>(dt, 1, 50));
    }

private:
    std::function<void(qreal)> m_step;
    int m_last = 0;
};

} // namespace

// Parented to the host, so it is destroyed with the host.
DragScroller::DragScroller(Qt::Orientation axis, QWidget* host)
    : QObject(host)
    , m_axis(axis)
    , m_host(host) {}

DragScroller::~DragScroller() {
    // Destruction cancels any running animation or coast first.
    stop();
}

void DragScroller::setOffsetFunctions(std::function<qreal()> offset, std::function<void(qreal)> setOffset) {
    m_offset = std::move(offset);
    m_setOffset = std::move(setOffset);
}

void DragScroller::setRangeFunctions(std::function<qreal()> minimum, std::function<qreal()> maximum) {
    m_minimum = std::move(minimum);
    m_maximum = std::move(maximum);
}

void DragScroller::setSettleFunction(std::function<qreal(qreal, qreal)> settle) {
    m_settle = std::move(settle);
}

qreal DragScroller::along(QPointF pos) const {
    return m_axis == Qt::Vertical ? pos.y() : pos.x();
}

qreal DragScroller::offset() const {
    return m_offset ? m_offset() : 0;
}

void DragScroller::setOffset(qreal offset) {
    // Non-finite offsets are dropped instead of passed on.
    if (m_setOffset && std::isfinite(offset))
        m_setOffset(offset);
}

qreal DragScroller::minimum() const {
    return m_minimum ? m_minimum() : 0;
}

qreal DragScroller::maximum() const {
    // The maximum is never below the minimum, so an inverted range collapses to the minimum.
    return std::max(minimum(), m_maximum ? m_maximum() : 0);
}

qreal DragScroller::extent() const {
    // The extent is at least 1, which keeps the rubber-band divisions finite.
    return std::max<qreal>(1, m_axis == Qt::Vertical ? m_host->height() : m_host->width());
}

// ---- resistance past the ends ----

qreal DragScroller::rubberBand(qreal distance) const {
    // Maps how far the raw position lies past an end to how far the content is shown past it.
    // HalfPace halves the distance. Otherwise the shown distance approaches but never reaches the
    // extent: with extent 400 and raw 200 past the end, 200 × 0.55 / 400 = 0.275, and (1 -
    // 1/1.275) × 400 ≈ 86.
    if (m_overscroll == Overscroll::HalfPace)
        return distance / 2;
    const qreal span = extent();
    return (1 - 1 / (distance * kRubberBandFactor / span + 1)) * span;
}

qreal DragScroller::inverseRubberBand(qreal visible) const {
    if (m_overscroll == Overscroll::HalfPace)
        return visible * 2;
    const qreal span = extent();
    // This is the inverse of the curve, so 86.3 shown gives back 200. Values are capped just under
    // the extent, where the inverse would diverge.
    const qreal shown = std::min(visible, span * 0.999);
    return (span / kRubberBandFactor) * (1 / (1 - shown / span) - 1);
}

qreal DragScroller::constrained(qreal raw) const {
    const qreal low = minimum();
    const qreal high = maximum();
    if (raw < low)
        return low - rubberBand(low - raw);
    if (raw > high)
        return high + rubberBand(raw - high);
    return raw;
}

// Used when a drag starts on displaced content, so the drag continues from the raw position that
// produces the current offset.
qreal DragScroller::unconstrained(qreal offset) const {
    const qreal low = minimum();
    const qreal high = maximum();
    if (offset < low)
        return low - inverseRubberBand(low - offset);
    if (offset > high)
        return high + inverseRubberBand(offset - high);
    return offset;
}

// ---- the finger ----

bool DragScroller::mousePress(QMouseEvent* event) {
    // Only the left button starts a touch. The return value tells the caller whether the event was
    // used.
    if (event->button() != Qt::LeftButton)
        return false;
    press(event->position(), qint64(event->timestamp()));
    return true;
}

bool DragScroller::mouseMove(QMouseEvent* event) {
    if (!m_pressed)
        return false;
    move(event->position(), qint64(event->timestamp()));
    return true;
}

bool DragScroller::mouseRelease(QMouseEvent* event) {
    if (!m_pressed || event->button() != Qt::LeftButton)
        return false;
    release(event->position(), qint64(event->timestamp()));
    return true;
}

void DragScroller::press(QPointF pos, qint64 timestamp) {
    // The host has the press: no control inside holds it.
    m_childTouch = false;
    m_childDragging = false;
    beginTouch(pos, timestamp, true);
}

void DragScroller::move(QPointF pos, qint64 timestamp) {
    if (m_pressed)
        moveTouch(pos, timestamp);
}

void DragScroller::release(QPointF pos, qint64 timestamp) {
    if (m_pressed)
        endTouch(pos, timestamp);
}

void DragScroller::beginTouch(QPointF pos, qint64 timestamp, bool mayTap) {
    m_pressed = true;
    m_dragging = false;
    // A touch that stops moving content only stops it; it does not tap what is under it.
    const bool stoppedMotion = m_motion == Motion::Coast || m_motion == Motion::SpringBack;
    stop();
    // Positions are kept as a single coordinate along the axis.
    m_pressAt = m_lastAt = along(pos);
    m_samples.clear();
    // Event times, not a clock: the release speed is that of the finger, however late events arrive.
    m_samples.append({timestamp, m_pressAt});
    // The flag says whether this touch may become a tap. It is false for touches taken over from a
    // child and for touches that stopped a motion.
    Q_EMIT touchBegan(pos, mayTap && !stoppedMotion);
}

void DragScroller::moveTouch(QPointF pos, qint64 timestamp) {
    const qreal at = along(pos);
    if (!m_dragging) {
        // Nothing moves until the finger passes kDragThreshold along the axis, and nothing moves
        // while the scroller is disabled. A touch that stays under the threshold ends as a tap.
        if (!m_enabled || qAbs(at - m_pressAt) <= kDragThreshold)
            return;
        m_dragging = true;
        // With m_followsFromPress the content jumps to catch up the threshold distance. Otherwise
        // it follows from where the threshold was crossed.
        m_dragStartAt = m_followsFromPress ? m_pressAt : at;
        m_dragStartOffset = offset();
        // Starting from the unconstrained position keeps a drag begun while overscrolled
        // continuous: the first move shows the same offset as before it.
        m_dragStartRaw = unconstrained(m_dragStartOffset);
        QPointer<DragScroller> alive(this);
        Q_EMIT dragStarted();
        // dragStarted listeners may delete the scroller or end the drag, and either stops this
        // move.
        if (!alive || !m_dragging)
            return;
    }
    m_lastAt = at;
    m_samples.append({timestamp, at});
    // Samples older than the window are dropped, but at least two always stay, so a slow drag
    // still has a span to measure.
    while (m_samples.size() > 2 && timestamp - m_samples.first().ms > kVelocityWindowMs)
        m_samples.removeFirst();
    // Moving the finger forward lowers the offset. Dragging 30 points down from raw 100 gives raw
    // 70, which then gets the resistance past an end.
    setOffset(constrained(m_dragStartRaw - (at - m_dragStartAt)));
}

void DragScroller::endTouch(QPointF pos, qint64 timestamp) {
    // Listeners may close the view.
    QPointer<DragScroller> alive(this);
    if (m_dragging && along(pos) != m_lastAt) {
        moveTouch(pos, timestamp); // let go away from the last move: the content goes there first
        if (!alive)
            return;
    }
    m_pressed = false;
    if (!m_dragging) {
        Q_EMIT tapped(pos);
        // Settling happens only if the tap listeners left the scroller idle and untouched.
        if (alive && !m_dragging && !m_pressed && m_motion == Motion::None)
            settleAfterTap();
        return;
    }

    m_dragging = false;
    qreal velocity = 0;
    // The release must come within the window after the last sample. The velocity is averaged over
    // the kept samples, with the sign inverted from the finger's motion, and clamped to ±6. For
    // example, a finger moving 60 points up in 40 ms gives +1.5.
    if (m_samples.size() >= 2 && timestamp - m_samples.last().ms <= kVelocityWindowMs) {
        const Sample& a = m_samples.first();
        const Sample& b = m_samples.last();
        if (b.ms > a.ms)
            velocity = std::clamp(-(b.at - a.at) / qreal(b.ms - a.ms), -kMaxVelocity, kMaxVelocity);
    }
    m_samples.clear();

    Q_EMIT dragReleased();
    if (!alive)
        return;
    const qreal now = offset();
    // Half a point of tolerance keeps rounding at an end from counting as out of range.
    const bool outside = now < minimum() - 0.5 || now > maximum() + 0.5;
    // With a settle function there is no free coast; the function picks the resting place instead.
    const bool coast = !m_settle && !outside && qAbs(velocity) >= kMinCoastVelocity;
    bool settlesElsewhere = outside || coast;
    if (m_settle)
        settlesElsewhere = !qFuzzyCompare(1.0 + m_settle(now, m_dragStartOffset), 1.0 + now);
    // Tells listeners whether the content will still move after the release.
    Q_EMIT dragEnded(settlesElsewhere);
    if (!alive || m_pressed || m_dragging || m_motion != Motion::None)
        return; // gone, or somebody already moves the content
    settleAfterDrag(velocity, coast);
}

// Without a settle function, this only brings back content left past an end. With one, settle(now,
// now) may pick another resting place.
void DragScroller::settleAfterTap() {
    if (!m_settle) {
        springBackIfNeeded();
        return;
    }
    const qreal now = offset();
    const qreal target = m_settle(now, now);
    if (!qFuzzyCompare(1.0 + target, 1.0 + now))
        animateTo(target, kSpringBackMs, Motion::SpringBack);
}

void DragScroller::settleAfterDrag(qreal velocity, bool coast) {
    if (m_settle) {
        const qreal target = m_settle(offset(), m_dragStartOffset);
        // Already at the target: the offset snaps exactly and the end is reported at once, since
        // no animation will report it.
        if (qFuzzyCompare(1.0 + target, 1.0 + offset())) {
            setOffset(target);
            Q_EMIT motionEnded();
            return;
        }
        animateTo(target, kSpringBackMs, Motion::SpringBack);
    } else if (coast) {
        startCoast(velocity);
    } else {
        springBackIfNeeded();
    }
}

// ---- presses that a control inside took ----

void DragScroller::watch(QWidget* root) {
    // Controls inside (buttons over pictures, names in rows) take presses for themselves; watching them
    // lets a drag that starts on one still move the content.
    root->installEventFilter(this);
    // Only widgets that exist now are found here. ChildAdded in eventFilter extends the watch to
    // widgets added later, with all their descendants.
    const QList<QWidget*> children = root->findChildren<QWidget*>();
    for (QWidget* child : children)
        child->installEventFilter(this);
}

bool DragScroller::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ChildAdded: {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType())
            watch(static_cast<QWidget*>(child));
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        // Popups opened from inside (a combo box's list) are windows of their own and keep their touches.
        if (watched != m_host && watched->isWidgetType() && !m_cancellingChildPress &&
            static_cast<QWidget*>(watched)->window() == m_host->window()) {
            // The host's own events and the scroller's own synthetic release pass through
            // untouched.
            return filterChildMouse(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool DragScroller::filterChildMouse(QWidget* target, QMouseEvent* event) {
    // Positions are mapped to the host so child touches and host touches share one coordinate
    // space.
    const QPointF pos = m_host->mapFromGlobal(event->globalPosition());
    const qint64 timestamp = qint64(event->timestamp());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Seen before the control; if it declines, the press reaches the host as usual. The same press
        // passes here again on its way up through the widgets: only the innermost one counts.
        if (event->button() == Qt::LeftButton && !m_pressed && !(m_childTouch && timestamp == m_childStartTime)) {
            m_childTouch = true;
            m_childTarget = target;
            m_childStart = pos;
            m_childStartTime = timestamp;
        }
        // A press is never consumed here, so the control still gets it.
        return false;
    case QEvent::MouseMove:
        // Once the scroller has taken over, every move of that touch drives the scroll and is kept
        // from the control.
        if (m_childDragging) {
            moveTouch(pos, timestamp);
            return true;
        }
        // The touch stays the control's if the host has its own press, no child press was
        // recorded, scrolling is disabled, or the finger has not passed the threshold.
        if (m_pressed || !m_childTouch || !m_enabled || qAbs(along(pos) - along(m_childStart)) <= kDragThreshold)
            return false;
        {
            // The finger moves along the axis: the view takes the touch over, the control lets go unclicked.
            QPointer<DragScroller> alive(this);
            cancelChildPress();
            if (!alive)
                return true;
            // The touch begins where and when the child press did, with tapping ruled out. The
            // first move therefore already covers the whole distance moved.
            beginTouch(m_childStart, m_childStartTime, false);
            m_childDragging = true;
            moveTouch(pos, timestamp);
        }
        return true;
    case QEvent::MouseButtonRelease:
        // Any release ends the candidate child touch. Only a left release of a taken-over touch
        // ends the scroll, and that release is consumed so the control never sees it.
        m_childTouch = false;
        if (m_childDragging && event->button() == Qt::LeftButton) {
            m_childDragging = false;
            endTouch(pos, timestamp);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void DragScroller::cancelChildPress() {
    QWidget* target = m_childTarget;
    m_childTarget = nullptr;
    if (!target)
        return;
    // A release far outside: buttons drop their pressed look and do not click.
    const QPointF away(-100000, -100000);
    QMouseEvent release(QEvent::MouseButtonRelease, away, target->mapToGlobal(away), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // While this flag is set, eventFilter lets the synthetic release reach the target without
    // handling it again.
    m_cancellingChildPress = true;
    QCoreApplication::sendEvent(target, &release);
    m_cancellingChildPress = false;
}

// ---- motion ----

qreal DragScroller::motionTarget() const {
    // For animated motions this is where the content will come to rest. For a coast or no motion
    // it is the present offset.
    if (m_animation && (m_motion == Motion::SpringBack || m_motion == Motion::Scripted))
        return m_animation->endValue().toReal();
    return offset();
}

void DragScroller::stop() {
    m_motion = Motion::None;
    if (QVariantAnimation* animation = m_animation) {
        m_animation = nullptr;
        animation->disconnect(this);
        animation->stop();
        // Pointers are cleared and signals disconnected before stopping. Deletion is deferred
        // because stop() may run inside that animation's own callback.
        animation->deleteLater();
    }
    if (QAbstractAnimation* coast = m_coast) {
        m_coast = nullptr;
        coast->stop();
        coast->deleteLater();
    }
}

void DragScroller::scrollTo(qreal target, int durationMs) {
    stop();
    animateTo(target, durationMs, Motion::Scripted);
}

void DragScroller::springBackIfNeeded() {
    const qreal now = offset();
    const qreal target = std::clamp(now, minimum(), maximum());
    // Within half a point of the range the offset snaps without animating.
    if (qAbs(target - now) < 0.5) {
        if (target != now)
            setOffset(target);
        return;
    }
    animateTo(target, kSpringBackMs, Motion::SpringBack);
}

void DragScroller::animateTo(qreal target, int durationMs, Motion kind) {
    stop();
    // A non-finite target only stops the current motion.
    if (!std::isfinite(target))
        return;
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(std::max(1, durationMs));
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(offset());
    animation->setEndValue(target);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, animation](const QVariant& value) {
        // Each callback checks that it belongs to the current animation, so a replaced animation
        // cannot move the offset.
        if (m_animation == animation)
            setOffset(value.toReal());
    });
    connect(animation, &QVariantAnimation::finished, this, [this, animation, target] {
        if (m_animation != animation)
            return;
        m_animation = nullptr;
        m_motion = Motion::None;
        animation->deleteLater();
        QPointer<DragScroller> alive(this);
        setOffset(target);
        // motionEnded is emitted only if setOffset listeners started no new motion.
        if (alive && m_motion == Motion::None)
            Q_EMIT motionEnded();
    });
    m_motion = kind;
    m_animation = animation;
    animation->start();
}

void DragScroller::startCoast(qreal velocity) {
    stop();
    m_velocity = velocity;
    auto* coast = new CoastAnimation([this](qreal dt) { coastStep(dt); }, this);
    m_motion = Motion::Coast;
    m_coast = coast;
    coast->start();
}

void DragScroller::coastStep(qreal dt) {
    if (m_motion != Motion::Coast)
        return;
    const qreal now = offset();
    const bool outside = now < minimum() || now > maximum();
    // The decay uses the elapsed dt, so the slowdown is the same at any frame rate. Past an end
    // the much stronger factor stops the content within a few frames.
    m_velocity *= std::pow(outside ? kOverscrollDecelerationPerMs : kDecelerationPerMs, dt);
    QPointer<DragScroller> alive(this);
    const QAbstractAnimation* coast = m_coast;
    setOffset(now + m_velocity * dt);
    // The remembered coast pointer detects a listener that stopped this coast and started another.
    if (!alive || m_motion != Motion::Coast || m_coast != coast)
        return; // a listener took over
    // Below the stop speed the coast ends and any overscroll springs back. motionEnded is emitted
    // here only when no spring-back started; otherwise the spring-back's finish emits it.
    if (qAbs(m_velocity) < kStopVelocity) {
        stop();
        springBackIfNeeded();
        if (m_motion == Motion::None)
            Q_EMIT motionEnded();
    }
}

} // namespace platform
