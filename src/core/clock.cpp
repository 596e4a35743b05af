/*
 * Builds the Clock helpers on the abstract createTimer: a coroutine sleep, a self-deleting
 * one-shot callback, and periodic timers on a shared TickGrid that is created on first use. The
 * two cancelTimer forms stop a timer at once but defer its deletion.
 */
#include "core/clock.h"

#include "core/tick_grid.h"

#include <QCoroSignal>

QCoro::Task<> Clock::sleep(Millis duration) {
    // The timer lives in the coroutine frame, so it is destroyed when the sleep resumes or when
    // the suspended coroutine is destroyed.
    std::unique_ptr<ClockTimer> timer = createTimer();
    timer->setSingleShot(true);
    timer->start(duration);
    co_await qCoro(timer.get(), &ClockTimer::timeout);
}

void Clock::singleShot(Millis delay, QObject* context, std::function<void()> action) {
    ClockTimer* timer = createTimer().release();
    // With `context` as parent, destroying the context deletes the timer, and the connection to
    // `context` is dropped, so the action never runs.
    timer->setParent(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &ClockTimer::timeout, context, [timer, action = std::move(action)] {
        // deleteLater rather than delete, because the timer is still emitting timeout.
        timer->deleteLater();
        action();
    });
    timer->start(delay);
}

std::unique_ptr<ClockTimer> Clock::createTickTimer() {
    // Every tick timer shares this one grid.
    if (!m_tickGrid)
        m_tickGrid = std::make_shared<TickGrid>(*this);
    return m_tickGrid->createTimer();
}

ClockTimer* Clock::startPeriodic(Millis interval, QObject* parent, std::function<void()> action) {
    ClockTimer* timer = createTickTimer().release();
    timer->setParent(parent);
    timer->setSingleShot(false);
    QObject::connect(timer, &ClockTimer::timeout, parent, std::move(action));
    timer->start(interval);
    return timer;
}

void cancelTimer(QPointer<ClockTimer>& timer) {
    if (!timer)
        return;
    timer->stop();
    timer->deleteLater();
    timer.clear();
}

void cancelTimer(std::unique_ptr<ClockTimer>& timer) {
    if (!timer)
        return;
    timer->stop();
    timer.release()->deleteLater();
}
