#pragma once
// Starting a task that nobody waits for. Its failure must not vanish silently, so it is logged.

#include "utils/log.h"

#include <QCoroTask>

#include <exception>

inline void startDetached(const char* area, QCoro::Task<> task) {
    [](const char* logArea, QCoro::Task<> running) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (const std::exception& error) {
            logEvent(logArea, QStringLiteral("Task failed: %1").arg(QString::fromUtf8(error.what())));
        } catch (...) {
            logEvent(logArea, QStringLiteral("Task failed"));
        }
    }(area, std::move(task));
}
