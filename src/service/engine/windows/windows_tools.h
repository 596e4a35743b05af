#pragma once
// Running Windows tools for the tunnel engine and its kill switch: programs as argument lists with a time limit,
// PowerShell scripts, and one-line commands to the privileged service's pipe.

#include "platform/process_runner.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

class WindowsTools {
public:
    explicit WindowsTools(ProcessRunner& runner) : m_runner(runner) {}

    /// Past `limit` the result is ProcessResult::timeout() and the program goes on by itself.
    QCoro::Task<ProcessResult> run(QString program, QStringList arguments,
                                   std::chrono::milliseconds limit = std::chrono::seconds(30));
    QCoro::Task<ProcessResult> runPowerShell(QString script, std::chrono::milliseconds limit);
    /// The service's one-line answer, or nothing when there was none usable.
    QCoro::Task<std::optional<QString>> sendServiceCommand(QString command);
    /// Why the program could not be started at all; nothing when it ran (or ran past its limit).
    static std::optional<QString> runError(const ProcessResult& result);

private:
    ProcessRunner& m_runner;
};
