#pragma once
// A pause on the event loop for code that runs outside the clock seam (the host's start-up, the tools). It awaits
// a timer's signal, as all waits do: QCoro's own timer wrappers need a compiled library that not every build has.

#include <QCoroSignal>
#include <QTimer>

#include <chrono>

inline QCoro::Task<> sleepOnEventLoop(std::chrono::milliseconds duration) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await qCoro(&timer, &QTimer::timeout);
}
