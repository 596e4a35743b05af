#pragma once
// One wake-up for all periodic work: timers whose interval is a whole number of seconds fire on a shared
// one-second grid from a single underlying timer, so a 1 s tick and a 5 s check wake the thread together instead
// of at two phases of their own. The grid sleeps while nobody is on it and then starts again at the next one.

#include <QObject>

#include <memory>
#include <vector>

class Clock;
class ClockTimer;
class TickGridTimer;

class TickGrid : public std::enable_shared_from_this<TickGrid> {
public:
    static constexpr qint64 stepMs = 1000;

    explicit TickGrid(Clock& clock);
    ~TickGrid();
    TickGrid(const TickGrid&) = delete;
    TickGrid& operator=(const TickGrid&) = delete;

    /// A periodic timer on the grid; intervals that are not whole seconds fire on a timer of their own.
    std::unique_ptr<ClockTimer> createTimer();

private:
    friend class TickGridTimer;
    struct Entry {
        TickGridTimer* timer = nullptr;
        qint64 periodMs = 0;
        qint64 dueMs = 0;
    };
    void add(TickGridTimer* timer, qint64 periodMs);
    void remove(TickGridTimer* timer);
    void fire();
    void arm();

    Clock& m_clock;
    std::unique_ptr<ClockTimer> m_wakeUp;
    qint64 m_originMs = 0;
    std::vector<Entry> m_entries;
};
