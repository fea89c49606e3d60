/*
 * Keeps one count of held pixels under a mutex. acquire() clamps a request to a charge between 1
 * and the maximum, waits on a condition until it fits beside what is held, then adds it; release()
 * subtracts and wakes every waiter to check again.
 */
#include "platform/net/PixelBudget.h"

namespace platform {

PixelBudget::PixelBudget(qint64 maxPixels)
    : m_max(qMax<qint64>(1, maxPixels)) {}

qint64 PixelBudget::chargeFor(qint64 pixels) const {
    // With ImageLoader's maximum of 16,777,216, a request of 20,000,000 is charged 16,777,216 and
    // fits only when nothing is held; 0 or less is charged 1.
    return qBound<qint64>(1, pixels, m_max);
}

bool PixelBudget::fits(qint64 charge) const {
    return m_held + charge <= m_max;
}

void PixelBudget::hold(qint64 charge) {
    m_held += charge;
    m_peak = qMax(m_peak, m_held);
}

qint64 PixelBudget::acquire(qint64 pixels) {
    const qint64 charge = chargeFor(pixels);
    QMutexLocker lock(&m_mutex);
    // A loop, since a wake-up may come while too little is free, or after another waiter took the
    // room first.
    while (!fits(charge))
        m_released.wait(&m_mutex);
    hold(charge);
    return charge;
}

qint64 PixelBudget::tryAcquire(qint64 pixels) {
    const qint64 charge = chargeFor(pixels);
    QMutexLocker lock(&m_mutex);
    if (!fits(charge))
        return 0;
    hold(charge);
    return charge;
}

void PixelBudget::release(qint64 held) {
    if (held <= 0)
        return;
    QMutexLocker lock(&m_mutex);
    // Floored at 0 so an extra release cannot make the count negative.
    m_held = qMax<qint64>(0, m_held - held);
    m_released.wakeAll();
}

qint64 PixelBudget::held() const {
    QMutexLocker lock(&m_mutex);
    return m_held;
}

qint64 PixelBudget::peak() const {
    QMutexLocker lock(&m_mutex);
    return m_peak;
}

void PixelBudget::resetPeak() {
    QMutexLocker lock(&m_mutex);
    m_peak = m_held;
}

} // namespace platform
