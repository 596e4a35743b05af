#pragma once
// A clock that only moves when a test calls advance(): due timers fire in time order (ties in start order),
// and coroutines sleeping on it resume. No real time passes.

#include "core/clock.h"

#include <QList>
#include <QPointer>

class ManualClockTimer;

class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC));
    /// Runs out: every single-shot timer still waiting fires in time order, as real time would make it, so that
    /// coroutines parked on the clock (a sleep, a time limit) end and free their frames. Periodic timers still
    /// alive are cut loose and never fire again.
    ~ManualClock() override;

    QDateTime now() const override;
    qint64 epochMs() const override { return m_epochMs; }
    qint64 elapsedMs() const override { return m_elapsedMs; }
    std::unique_ptr<ClockTimer> createTimer() override;

    /// Moves time forward by `duration`, firing every timer that falls due on the way. Posted events are
    /// delivered after each firing, so queued work triggered by a timer runs before the next one.
    void advance(Millis duration);
    /// Delivers posted events without moving time.
    static void settle();
    /// Timers waiting to fire.
    int activeTimerCount() const;

private:
    friend class ManualClockTimer;
    struct Scheduled {
        QPointer<ClockTimer> timer;
        qint64 due = 0;
        quint64 order = 0;
    };
    void runOut();
    void schedule(ClockTimer* timer, qint64 due);
    void forget(ManualClockTimer* timer);
    void unschedule(ClockTimer* timer);

    qint64 m_epochMs;
    qint64 m_elapsedMs = 0;
    quint64 m_nextOrder = 0;
    QList<Scheduled> m_scheduled;
    QList<ManualClockTimer*> m_timers;
};
