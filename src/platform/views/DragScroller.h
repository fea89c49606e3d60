#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <functional>

class QAbstractAnimation;
class QEvent;
class QMouseEvent;
class QVariantAnimation;
class QWidget;

namespace platform {

// The finger on a view that scrolls along one axis, as a phone does it: a press that moves past a few
// points becomes a drag the content follows (with resistance past its ends); a release coasts on with
// the finger's speed or settles, and content left past an end springs back. A press that a control inside
// the view (a button in a row) took for itself is taken over once the finger moves along the axis: the
// control lets go without a click, and a plain tap stays the control's.
//
// The host keeps its offset and lays itself out: the scroller reads and sets it through the functions
// given, and tells the host what the finger does through its signals.
class DragScroller : public QObject {
    Q_OBJECT
public:
    enum class Motion {
        None,
        Coast,      // after a flick, slowing down
        SpringBack, // back into the range after a release past an end
        Scripted,   // an animated move the host asked for
    };
    Q_ENUM(Motion)
    // How the content follows a finger past an end of the range.
    enum class Overscroll {
        RubberBand, // ever harder the farther it goes, never more than the view's extent
        HalfPace,   // at half the finger's pace
    };
    Q_ENUM(Overscroll)

    // A press that moves farther than this along the axis becomes a drag instead of a tap.
    static constexpr qreal kDragThreshold = 6;
    static constexpr int kSpringBackMs = 300;

    DragScroller(Qt::Orientation axis, QWidget* host);
    ~DragScroller() override;

    Qt::Orientation axis() const { return m_axis; }
    QWidget* host() const { return m_host; }

    // The host's offset along the axis: read, and set (the host lays out and reports the change).
    void setOffsetFunctions(std::function<qreal()> offset, std::function<void(qreal)> setOffset);
    // Where the content may rest: the smallest and largest offsets.
    void setRangeFunctions(std::function<qreal()> minimum, std::function<qreal()> maximum);
    // Where a release comes to rest, given the offset then and at the start of the drag (paging); without
    // one a release coasts on with the finger's speed and springs back into the range.
    void setSettleFunction(std::function<qreal(qreal offset, qreal dragStartOffset)> settle);
    void setOverscroll(Overscroll overscroll) { m_overscroll = overscroll; }
    // The content follows from where the finger went down (it catches up the threshold at once), or from
    // where the drag began.
    void setFollowsFromPress(bool fromPress) { m_followsFromPress = fromPress; }
    // A disabled scroller still reports presses and taps but never drags.
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    // Watches the widgets of a subtree, and those added to it later, for presses to take over.
    void watch(QWidget* root);

    // The host's own mouse events (positions in the host's coordinates, event timestamps in ms).
    void press(QPointF pos, qint64 timestamp);
    void move(QPointF pos, qint64 timestamp);
    void release(QPointF pos, qint64 timestamp);
    // The same from QMouseEvents: left button only; true when the event was used.
    bool mousePress(QMouseEvent* event);
    bool mouseMove(QMouseEvent* event);
    bool mouseRelease(QMouseEvent* event);

    bool isPressed() const { return m_pressed; }
    bool isDragging() const { return m_dragging; }
    Motion motion() const { return m_motion; }
    bool isMoving() const { return m_motion != Motion::None; }
    // Where a spring back or scripted move ends; the offset otherwise.
    qreal motionTarget() const;

    // An eased move to `target` over `durationMs`; reports motionEnded() when it arrives.
    void scrollTo(qreal target, int durationMs);
    // Stops any motion where it is.
    void stop();
    // Springs back into the range when the content rests outside it.
    void springBackIfNeeded();

    // Rubber band past an end: how far the content follows a finger that went `distance` too far.
    qreal constrained(qreal rawOffset) const;
    qreal unconstrained(qreal offset) const;

Q_SIGNALS:
    // A finger went down (or a pressed control was taken over); a touch that only stopped the content, or
    // that began on a control, cannot tap.
    void touchBegan(QPointF pos, bool mayTap);
    void dragStarted();
    // Released without a drag.
    void tapped(QPointF pos);
    // A drag was let go; listeners may still change the range, and so where the content comes to rest.
    void dragReleased();
    // Then: whether the content moves on by itself (coasts, springs back or settles elsewhere).
    void dragEnded(bool willDecelerate);
    // A coast, spring back or scripted move came to its end.
    void motionEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qreal along(QPointF pos) const;
    qreal offset() const;
    void setOffset(qreal offset);
    qreal minimum() const;
    qreal maximum() const;
    qreal extent() const;
    qreal rubberBand(qreal distance) const;
    qreal inverseRubberBand(qreal visible) const;

    void beginTouch(QPointF pos, qint64 timestamp, bool mayTap);
    void moveTouch(QPointF pos, qint64 timestamp);
    void endTouch(QPointF pos, qint64 timestamp);
    void settleAfterTap();
    void settleAfterDrag(qreal velocity, bool coast);
    bool filterChildMouse(QWidget* target, QMouseEvent* event);
    void cancelChildPress();

    void startCoast(qreal velocity);
    void coastStep(qreal dtMs);
    void animateTo(qreal target, int durationMs, Motion kind);

    Qt::Orientation m_axis;
    QWidget* m_host;
    std::function<qreal()> m_offset;
    std::function<void(qreal)> m_setOffset;
    std::function<qreal()> m_minimum;
    std::function<qreal()> m_maximum;
    std::function<qreal(qreal, qreal)> m_settle;
    Overscroll m_overscroll = Overscroll::RubberBand;
    bool m_followsFromPress = false;
    bool m_enabled = true;

    // The finger.
    bool m_pressed = false;
    bool m_dragging = false;
    qreal m_pressAt = 0;
    qreal m_dragStartAt = 0;
    qreal m_dragStartRaw = 0;
    qreal m_dragStartOffset = 0;
    qreal m_lastAt = 0;
    struct Sample {
        qint64 ms;
        qreal at;
    };
    QList<Sample> m_samples;

    // A press that a control inside took for itself.
    bool m_childTouch = false;
    bool m_childDragging = false;
    bool m_cancellingChildPress = false;
    QPointer<QWidget> m_childTarget;
    QPointF m_childStart;
    qint64 m_childStartTime = 0;

    Motion m_motion = Motion::None;
    QPointer<QVariantAnimation> m_animation;
    QPointer<QAbstractAnimation> m_coast;
    qreal m_velocity = 0; // offset points per millisecond
};

} // namespace platform
