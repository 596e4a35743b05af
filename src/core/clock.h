#pragma once
// Time seam: every wait, timer and "now" in the client goes through a Clock so tests can drive time by hand.

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

using Millis = std::chrono::milliseconds;

class TickGrid;

/// A timer owned by its creator; fires `timeout` once (single shot) or every interval until stopped.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ClockTimer() override = default;
    virtual void start(Millis interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual void setSingleShot(bool singleShot) = 0;

signals:
    void timeout();
};

class Clock {
public:
    virtual ~Clock() = default;
    /// Local wall-clock time.
    virtual QDateTime now() const = 0;
    /// Milliseconds since 1970-01-01 00:00 UTC.
    virtual qint64 epochMs() const = 0;
    /// Monotonic milliseconds since an arbitrary start; for measuring durations.
    virtual qint64 elapsedMs() const = 0;
    virtual std::unique_ptr<ClockTimer> createTimer() = 0;

    /// Suspends the calling coroutine for `duration`.
    QCoro::Task<> sleep(Millis duration);
    /// Runs `action` once after `delay`, unless `context` is destroyed first.
    void singleShot(Millis delay, QObject* context, std::function<void()> action);
    /// A timer whose periodic whole-second intervals fire on the clock's shared one-second grid, together with
    /// every other such timer (one wake-up for all of them); any other use behaves as createTimer's.
    std::unique_ptr<ClockTimer> createTickTimer();
    /// A started periodic timer owned by `parent`, on the shared grid.
    ClockTimer* startPeriodic(Millis interval, QObject* parent, std::function<void()> action);

private:
    std::shared_ptr<TickGrid> m_tickGrid;
};

/// Stops `timer` now and deletes it later, as it may be the timer whose tick is running; clears the pointer.
void cancelTimer(QPointer<ClockTimer>& timer);
/// The same for a timer owned through `timer`, which lets it go.
void cancelTimer(std::unique_ptr<ClockTimer>& timer);

/// The wall clock and QTimer.
std::unique_ptr<Clock> makeSystemClock();
