#include "core/tick_grid.h"

#include "core/clock.h"

#include <QPointer>

#include <algorithm>

/// A timer that hands whole-second intervals to the grid and keeps any other interval (or a single shot) on a
/// timer of its own.
class TickGridTimer final : public ClockTimer {
public:
    TickGridTimer(std::weak_ptr<TickGrid> grid, std::unique_ptr<ClockTimer> own)
        : m_grid(std::move(grid)), m_own(std::move(own)) {
        connect(m_own.get(), &ClockTimer::timeout, this, &ClockTimer::timeout);
    }
    ~TickGridTimer() override { leaveGrid(); }

    void start(Millis interval) override {
        stop();
        const std::shared_ptr<TickGrid> grid = m_grid.lock();
        if (grid && !m_singleShot && interval.count() > 0 && interval.count() % TickGrid::stepMs == 0) {
            m_onGrid = true;
            grid->add(this, interval.count());
            return;
        }
        m_own->setSingleShot(m_singleShot);
        m_own->start(interval);
    }
    void stop() override {
        leaveGrid();
        m_own->stop();
    }
    bool isActive() const override { return m_onGrid || m_own->isActive(); }
    void setSingleShot(bool singleShot) override { m_singleShot = singleShot; }

    void fire() { emit timeout(); }

private:
    void leaveGrid() {
        if (!m_onGrid)
            return;
        m_onGrid = false;
        if (const std::shared_ptr<TickGrid> grid = m_grid.lock())
            grid->remove(this);
    }

    std::weak_ptr<TickGrid> m_grid;
    std::unique_ptr<ClockTimer> m_own;
    bool m_singleShot = false;
    bool m_onGrid = false;
};

TickGrid::TickGrid(Clock& clock) : m_clock(clock) {}

TickGrid::~TickGrid() = default;

std::unique_ptr<ClockTimer> TickGrid::createTimer() {
    return std::make_unique<TickGridTimer>(weak_from_this(), m_clock.createTimer());
}

void TickGrid::add(TickGridTimer* timer, qint64 periodMs) {
    const qint64 now = m_clock.elapsedMs();
    if (m_entries.empty())
        m_originMs = now;
    // The grid point nearest to a full period from now: never more than half a step early or late.
    const qint64 steps = (now + periodMs - m_originMs + stepMs / 2) / stepMs;
    const qint64 due = std::max(m_originMs + steps * stepMs, now + 1);
    m_entries.push_back(Entry{timer, periodMs, due});
    arm();
}

void TickGrid::remove(TickGridTimer* timer) {
    std::erase_if(m_entries, [timer](const Entry& entry) { return entry.timer == timer; });
    if (m_entries.empty() && m_wakeUp)
        m_wakeUp->stop();
    else
        arm();
}

void TickGrid::fire() {
    // Within half a step counts as now: the underlying timer's millisecond rounding must not cost a wake-up more.
    const qint64 now = m_clock.elapsedMs() + stepMs / 2;
    std::vector<QPointer<TickGridTimer>> due;
    for (Entry& entry : m_entries) {
        if (entry.dueMs > now)
            continue;
        due.emplace_back(entry.timer);
        while (entry.dueMs <= now)
            entry.dueMs += entry.periodMs;
    }
    arm();
    // A timeout may stop, start or delete any timer on the grid; each one still there fires once.
    for (const QPointer<TickGridTimer>& timer : due) {
        if (timer && timer->isActive())
            timer->fire();
    }
}

void TickGrid::arm() {
    if (m_entries.empty())
        return;
    if (!m_wakeUp) {
        m_wakeUp = m_clock.createTimer();
        // Periodic, re-armed at each firing to the next grid point, so that it never drifts off the grid.
        m_wakeUp->setSingleShot(false);
        QObject::connect(m_wakeUp.get(), &ClockTimer::timeout, m_wakeUp.get(), [this] { fire(); });
    }
    const auto next = std::min_element(m_entries.begin(), m_entries.end(),
                                       [](const Entry& a, const Entry& b) { return a.dueMs < b.dueMs; });
    m_wakeUp->start(Millis(std::max<qint64>(1, next->dueMs - m_clock.elapsedMs())));
}
