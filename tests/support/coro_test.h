#pragma once
// Running coroutines from QtTest: runTask waits (with a hard limit) for a task on a real event loop, for tests
// that talk to real sockets; TaskProbe starts a task and lets a test that drives a ManualClock look at it.
// CORO_VERIFY and CORO_COMPARE are QVERIFY and QCOMPARE for the inside of a coroutine.

#include <QCoroTask>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

#define CORO_VERIFY(condition)                                                                                         \
    do {                                                                                                               \
        if (!QTest::qVerify(static_cast<bool>(condition), #condition, "", __FILE__, __LINE__))                         \
            co_return;                                                                                                 \
    } while (false)

#define CORO_COMPARE(actual, expected)                                                                                 \
    do {                                                                                                               \
        if (!QTest::qCompare(actual, expected, #actual, #expected, __FILE__, __LINE__))                                \
            co_return;                                                                                                 \
    } while (false)

template <typename T> struct TaskState {
    bool done = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
};

namespace detail {
template <typename T> QCoro::Task<> track(QCoro::Task<T> task, std::shared_ptr<TaskState<T>> state) {
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
        state->value = true;
    } else {
        state->value = co_await std::move(task);
    }
    state->done = true;
}
} // namespace detail

/// A started task whose completion and result a test can check at any time.
template <typename T> class TaskProbe {
public:
    explicit TaskProbe(QCoro::Task<T> task) : m_state(std::make_shared<TaskState<T>>()) {
        m_runner.emplace(detail::track<T>(std::move(task), m_state));
    }
    bool done() const { return m_state->done; }
    const auto& value() const { return m_state->value; }

private:
    std::shared_ptr<TaskState<T>> m_state;
    std::optional<QCoro::Task<>> m_runner;
};

template <typename T> TaskProbe<T> startTask(QCoro::Task<T> task) {
    return TaskProbe<T>(std::move(task));
}

/// Runs the event loop until the task ends or `limitMs` of real time pass. The result is empty on time-out.
template <typename T> auto runTask(QCoro::Task<T> task, int limitMs = 15000) {
    TaskProbe<T> probe(std::move(task));
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(limitMs);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (probe.done() || !limit.isActive())
            loop.quit();
    });
    poll.start(1);
    if (!probe.done())
        loop.exec();
    if constexpr (std::is_void_v<T>)
        return probe.done();
    else
        return probe.done() ? probe.value() : std::optional<T>();
}
