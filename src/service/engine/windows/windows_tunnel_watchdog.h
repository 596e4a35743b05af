#pragma once
// The watchdog: a detached PowerShell process that waits for this client's process to end and then stops the
// tunnel service, so a tunnel never outlives the client. At most one runs; stop() ends it.

#include <QtGlobal>

#include <optional>

class Environment;
class ProcessRunner;

class WindowsTunnelWatchdog {
public:
    WindowsTunnelWatchdog(ProcessRunner& runner, const Environment& environment)
        : m_runner(runner), m_environment(environment) {}

    /// Replaces a running watchdog with a new one; a watchdog that cannot start is simply not there.
    void start();
    void stop();
    bool isRunning() const { return m_pid.has_value(); }

private:
    ProcessRunner& m_runner;
    const Environment& m_environment;
    std::optional<qint64> m_pid;
};
