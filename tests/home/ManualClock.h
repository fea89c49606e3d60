#pragma once

#include <QList>
#include <QPointer>

#include "platform/views/PagedScrollView.h"

// Time for advance timers, moved on by hand: while a ManualClock lives, every new AdvanceTimer is a
// hand-ticked one, and advance() fires those whose delay has passed, each at most once per call.
class ManualTimer : public platform::AdvanceTimer {
    Q_OBJECT
public:
    void start(int delayMs) override {
        m_interval = delayMs;
        m_remaining = delayMs;
        m_active = true;
        ++m_starts;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    int interval() const override { return m_interval; }

    int remaining() const { return m_remaining; }
    int starts() const { return m_starts; }

    // Moves this timer's time on; true when it has come due (it stops then).
    bool pass(int ms) {
        if (!m_active)
            return false;
        m_remaining -= ms;
        if (m_remaining > 0)
            return false;
        m_active = false;
        return true;
    }
    void fire() { Q_EMIT timeout(); }

private:
    int m_interval = 0;
    int m_remaining = 0;
    int m_starts = 0;
    bool m_active = false;
};

class ManualClock {
public:
    ManualClock() {
        platform::AdvanceTimer::setFactory([this] {
            auto* timer = new ManualTimer;
            m_timers.append(timer);
            return timer;
        });
    }
    ~ManualClock() { platform::AdvanceTimer::setFactory({}); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    // Moves time on by `ms`; returns how many timers fired.
    int advance(int ms) {
        QList<QPointer<ManualTimer>> due;
        for (const QPointer<ManualTimer>& timer : m_timers) {
            if (timer && timer->pass(ms))
                due.append(timer);
        }
        for (const QPointer<ManualTimer>& timer : due) {
            if (timer)
                timer->fire();
        }
        return int(due.size());
    }

    // Timers still alive and waiting.
    int activeTimers() const {
        int active = 0;
        for (const QPointer<ManualTimer>& timer : m_timers)
            active += timer && timer->isActive() ? 1 : 0;
        return active;
    }

private:
    QList<QPointer<ManualTimer>> m_timers;
};
