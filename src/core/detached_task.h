#pragma once
// Starting a task that nobody waits for. Its failure must not vanish silently, so it is logged.

#include "core/log.h"

#include <QCoroTask>

#include <exception>

/// A task's result, if it has one, is dropped.
template <typename T> void startDetached(const char* area, QCoro::Task<T> task) {
    [](const char* logArea, QCoro::Task<T> running) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (const std::exception& error) {
            logEvent(logArea, QStringLiteral("Task failed: %1").arg(QString::fromUtf8(error.what())));
        } catch (...) {
            logEvent(logArea, QStringLiteral("Task failed"));
        }
    }(area, std::move(task));
}
