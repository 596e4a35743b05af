#pragma once
// Waiting for a task at most a given time without stopping it: the task runs on to its own end after the limit.
// The task's error, when it ends with one within the limit, is passed on to the waiter.

#include "core/clock.h"
#include "core/signal_latch.h"

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace detail {
template <typename T> struct LimitedRun {
    SignalLatch latch;
    bool done = false;
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::exception_ptr error;
};

template <typename T> QCoro::Task<> runTracked(QCoro::Task<T> task, std::shared_ptr<LimitedRun<T>> run) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            run->value.emplace();
        } else {
            run->value = co_await std::move(task);
        }
    } catch (...) {
        run->error = std::current_exception();
    }
    run->done = true;
    run->latch.release();
}

template <typename T>
QCoro::Task<std::shared_ptr<LimitedRun<T>>> waitLimited(Clock& clock, QCoro::Task<T> task, Millis limit) {
    auto run = std::make_shared<LimitedRun<T>>();
    runTracked<T>(std::move(task), run); // keeps running when the limit passes first
    if (!run->done) {
        std::unique_ptr<ClockTimer> timer = clock.createTimer();
        timer->setSingleShot(true);
        QObject::connect(timer.get(), &ClockTimer::timeout, &run->latch, &SignalLatch::release);
        timer->start(limit);
        co_await run->latch.wait();
    }
    if (run->done && run->error)
        std::rethrow_exception(run->error);
    co_return run;
}
} // namespace detail

/// The task's value, or nothing when `limit` passed first.
template <typename T> QCoro::Task<std::optional<T>> awaitWithin(Clock& clock, QCoro::Task<T> task, Millis limit) {
    auto run = co_await detail::waitLimited<T>(clock, std::move(task), limit);
    co_return run->done ? std::move(run->value) : std::nullopt;
}

/// True when the task ended within `limit`.
inline QCoro::Task<bool> finishesWithin(Clock& clock, QCoro::Task<> task, Millis limit) {
    auto run = co_await detail::waitLimited<void>(clock, std::move(task), limit);
    co_return run->done;
}
