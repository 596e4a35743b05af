/*
 * ManualClockTimer registers with its ManualClock. start puts one entry per timer into the
 * schedule, holding a due time in elapsed milliseconds and a start counter. advance and runOut
 * fire due entries by due time, then by start order, moving elapsed and epoch time together.
 * Posted Qt events are delivered after each firing. Timers and clock may die in either order: a
 * dying timer removes itself, and a dying clock detaches the timers that remain.
 */
#include "manual_clock.h"

#include <QCoreApplication>

#include <algorithm>

class ManualClockTimer final : public ClockTimer {
public:
    explicit ManualClockTimer(ManualClock& clock) : m_clock(&clock) {}
    ~ManualClockTimer() override {
        if (m_clock)
            m_clock->forget(this);
    }

    void start(Millis interval) override {
        m_interval = interval.count();
        // A detached timer, whose clock is gone, never becomes active.
        m_active = m_clock != nullptr;
        if (m_clock)
            m_clock->schedule(this, m_clock->m_elapsedMs + m_interval);
    }
    void stop() override {
        m_active = false;
        if (m_clock)
            m_clock->unschedule(this);
    }
    void detach() {
        m_clock = nullptr;
        m_active = false;
    }
    bool isActive() const override { return m_active; }
    void setSingleShot(bool singleShot) override { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }

    void fire() {
        if (m_singleShot)
            m_active = false;
        else
            m_clock->schedule(this, m_clock->m_elapsedMs + std::max<qint64>(m_interval, 1));
        emit timeout();
    }

private:
    ManualClock* m_clock;
    qint64 m_interval = 0;
    bool m_singleShot = false;
    bool m_active = false;
};

ManualClock::ManualClock(QDateTime start) : m_epochMs(start.toMSecsSinceEpoch()) {}

ManualClock::~ManualClock() {
    runOut();
    for (ManualClockTimer* timer : std::as_const(m_timers))
        timer->detach();
}

void ManualClock::runOut() {
    // Each firing can start new waits (a retry after a timeout); a bound keeps a loop that never settles finite.
    constexpr int kFiringLimit = 10000;
    for (int fired = 0; fired < kFiringLimit; ++fired) {
        // Only single-shot timers are run out; periodic ones would fire again without end.
        m_scheduled.removeIf([](const Scheduled& entry) {
            return entry.timer.isNull() || !static_cast<ManualClockTimer*>(entry.timer.data())->isSingleShot();
        });
        auto next = std::min_element(m_scheduled.begin(), m_scheduled.end(), [](const auto& a, const auto& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == m_scheduled.end())
            return;
        // Epoch time moves by the same step as elapsed time: at elapsed 200 with an entry due at
        // 500, both gain 300 ms.
        m_epochMs += next->due - m_elapsedMs;
        m_elapsedMs = next->due;
        QPointer<ClockTimer> timer = next->timer;
        m_scheduled.erase(next);
        static_cast<ManualClockTimer*>(timer.data())->fire();
        settle();
    }
}

void ManualClock::forget(ManualClockTimer* timer) {
    unschedule(timer);
    m_timers.removeOne(timer);
}

QDateTime ManualClock::now() const {
    return QDateTime::fromMSecsSinceEpoch(m_epochMs).toLocalTime();
}

std::unique_ptr<ClockTimer> ManualClock::createTimer() {
    auto timer = std::make_unique<ManualClockTimer>(*this);
    m_timers.append(timer.get());
    return timer;
}

void ManualClock::schedule(ClockTimer* timer, qint64 due) {
    // Dropping the old entry first keeps at most one entry per timer, so restarting a timer moves
    // its due time.
    unschedule(timer);
    m_scheduled.append({timer, due, m_nextOrder++});
}

void ManualClock::unschedule(ClockTimer* timer) {
    // Entries of destroyed timers go too, since their QPointer reads null.
    m_scheduled.removeIf([timer](const Scheduled& entry) { return entry.timer == timer || !entry.timer; });
}

int ManualClock::activeTimerCount() const {
    return static_cast<int>(std::count_if(m_scheduled.begin(), m_scheduled.end(),
                                          [](const Scheduled& entry) { return !entry.timer.isNull(); }));
}

void ManualClock::settle() {
    // Several rounds let events posted while other events are handled run as well, up to ten
    // levels deep.
    for (int round = 0; round < 10; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void ManualClock::advance(Millis duration) {
    const qint64 target = m_elapsedMs + duration.count();
    settle();
    while (true) {
        m_scheduled.removeIf([](const Scheduled& entry) { return entry.timer.isNull(); });
        auto next = std::min_element(m_scheduled.begin(), m_scheduled.end(), [](const auto& a, const auto& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == m_scheduled.end() || next->due > target)
            break;
        const qint64 step = next->due - m_elapsedMs;
        m_elapsedMs = next->due;
        m_epochMs += step;
        QPointer<ClockTimer> timer = next->timer;
        m_scheduled.erase(next);
        if (timer)
            static_cast<ManualClockTimer*>(timer.data())->fire();
        settle();
    }
    // After the last due timer, time lands exactly on the target: advancing 1000 ms from 0 with
    // one timer due at 300 fires it at 300 and then ends at 1000.
    m_epochMs += target - m_elapsedMs;
    m_elapsedMs = target;
    settle();
}
