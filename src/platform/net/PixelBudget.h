#pragma once

#include <QMutex>
#include <QWaitCondition>
#include <QtGlobal>

namespace platform {

// How many pixels the pictures being decoded may declare together: a decode holds its picture's
// declared pixel count while it runs, and one that does not fit beside the others waits for them. A
// picture larger than the whole budget waits until nothing is held and then holds all of it, so every
// picture is decoded in the end.
class PixelBudget {
public:
    explicit PixelBudget(qint64 maxPixels);

    // Waits until `pixels` fit, then holds them; answers what is held, to be given to release().
    qint64 acquire(qint64 pixels);
    // The same without waiting: 0 when they do not fit now.
    qint64 tryAcquire(qint64 pixels);
    void release(qint64 held);

    qint64 maxPixels() const { return m_max; }
    qint64 held() const;
    // The most held at once since the start or resetPeak().
    qint64 peak() const;
    void resetPeak();

private:
    qint64 chargeFor(qint64 pixels) const;
    bool fits(qint64 charge) const;
    void hold(qint64 charge);

    const qint64 m_max;
    mutable QMutex m_mutex;
    QWaitCondition m_released;
    qint64 m_held = 0;
    qint64 m_peak = 0;
};

} // namespace platform
