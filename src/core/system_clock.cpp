/*
 * Supplies the production Clock: wall time from QDateTime, a monotonic count from a QElapsedTimer
 * started when the clock is built, and timers backed by QTimer whose timeout is forwarded as the
 * ClockTimer's own.
 */
#include "core/clock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

class QtClockTimer final : public ClockTimer {
public:
    QtClockTimer() {
        // Precise rather than Qt's default coarse type, which may move a timeout by a few percent
        // of its interval.
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &ClockTimer::timeout);
    }
    void start(Millis interval) override { m_timer.start(interval); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    void setSingleShot(bool singleShot) override { m_timer.setSingleShot(singleShot); }

private:
    QTimer m_timer;
};

class SystemClock final : public Clock {
public:
    SystemClock() { m_elapsed.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 epochMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
    qint64 elapsedMs() const override { return m_elapsed.elapsed(); }
    std::unique_ptr<ClockTimer> createTimer() override { return std::make_unique<QtClockTimer>(); }

private:
    QElapsedTimer m_elapsed;
};

} // namespace

std::unique_ptr<Clock> makeSystemClock() {
    return std::make_unique<SystemClock>();
}
