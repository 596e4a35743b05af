/*
 * Wraps the process runner for the Windows engine. run passes straight through, and runPowerShell
 * runs a script in PowerShell's argument form. sendServiceCommand runs a pipe client script and
 * takes its trimmed output as the service's reply.
 */
#include "service/engine/windows/windows_tools.h"

#include "service/wireguard/powershell_scripts.h"

using namespace std::chrono_literals;

QCoro::Task<ProcessResult> WindowsTools::run(QString program, QStringList arguments, std::chrono::milliseconds limit) {
    // The runner already turns an overrun into ProcessResult::timeout() and leaves the process running.
    co_return co_await m_runner.run(std::move(program), std::move(arguments), limit);
}

QCoro::Task<ProcessResult> WindowsTools::runPowerShell(QString script, std::chrono::milliseconds limit) {
    co_return co_await run(QStringLiteral("powershell"), PowerShellScripts::arguments(script), limit);
}

QCoro::Task<std::optional<QString>> WindowsTools::sendServiceCommand(QString command) {
    const ProcessResult result = co_await runPowerShell(PowerShellScripts::pipeClient(command), 4s);
    const QString reply = result.stdOut.trimmed();
    // A timeout, empty output, or a reply starting with PIPE_ERROR or ERROR: all read as no reply,
    // so callers move on to their next way.
    if (result.isTimeout() || reply.isEmpty() || reply.startsWith(QLatin1String("PIPE_ERROR")) ||
        reply.startsWith(QLatin1String("ERROR:")))
        co_return std::nullopt;
    co_return reply;
}

std::optional<QString> WindowsTools::runError(const ProcessResult& result) {
    // An exit code of -1 without a timeout is taken as a program that never started; its trimmed
    // standard error is the reason.
    if (result.exitCode != -1 || result.isTimeout())
        return std::nullopt;
    return result.stdErr.trimmed();
}
