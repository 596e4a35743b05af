// Running Windows tools, talking to the privileged service, and installing WireGuard when it is missing.
#include "build_settings.h"
#include "platform/file_system.h"
#include "service/engine/windows/windows_wireguard_engine.h"
#include "service/wireguard/powershell_scripts.h"
#include "utils/clock.h"
#include "utils/log.h"

#include <exception>

using namespace std::chrono_literals;

// Ownership of the program name and arguments passes to m_seams.runner, which applies `limit` to
// the run.
QCoro::Task<ProcessResult> WindowsWireguardEngine::_runSilent(QString program, QStringList arguments,
                                                              std::chrono::milliseconds limit) {
    // The runner already turns an overrun into ProcessResult::timeout() and leaves the process running.
    co_return co_await m_seams.runner.run(std::move(program), std::move(arguments), limit);
}

// `script` goes through PowerShellScripts::arguments, which builds the powershell argument list.
QCoro::Task<ProcessResult> WindowsWireguardEngine::_runPsSilent(QString script, std::chrono::milliseconds limit) {
    co_return co_await _runSilent(QStringLiteral("powershell"), PowerShellScripts::arguments(script), limit);
}

// Yields the trimmed stderr only when the exit code is -1 and the run did not time out. Any real
// exit code, or a timeout, gives nothing, even when stderr has text.
std::optional<QString> WindowsWireguardEngine::_runError(const ProcessResult& result) {
    if (result.exitCode != -1 || result.isTimeout())
        return std::nullopt;
    return result.stdErr.trimmed();
}

QCoro::Task<std::optional<QString>> WindowsWireguardEngine::_sendServiceCommand(QString command) {
    const ProcessResult result = co_await _runPsSilent(PowerShellScripts::pipeClient(command), 4s);
    const QString reply = result.stdOut.trimmed();
    // Within the 4 second limit a reply counts only when it is non-empty and has neither error
    // prefix. For example "OK" is returned, while "ERROR: denied", empty output or a timeout all
    // give nothing.
    if (result.isTimeout() || reply.isEmpty() || reply.startsWith(QLatin1String("PIPE_ERROR")) ||
        reply.startsWith(QLatin1String("ERROR:")))
        co_return std::nullopt;
    co_return reply;
}

// An installed copy returns true at once. Otherwise the steps are: download, signature check,
// elevated install, a 3 second wait, file removal, then a fresh lookup. Each await is followed by
// a `self` check that returns false if the engine is gone.
QCoro::Task<bool> WindowsWireguardEngine::_ensureWireGuard() {
    if (_isWireGuardInstalled())
        co_return true;
    QPointer<WindowsWireguardEngine> self(this);
    const QString file = m_paths.installerFile();
    try {
        logEvent("WG", QStringLiteral("WireGuard not installed, downloading..."));
        const QString url = QString::fromUtf8(BuildSettings::wireGuardDownloadHost) +
                            QStringLiteral("/windows-client/wireguard-installer.exe");
        const ProcessResult downloaded = co_await _runPsSilent(PowerShellScripts::download(url, file), 120s);
        if (!self)
            co_return false;
        // The download counts as done when "OK" appears anywhere in the script's output.
        if (!downloaded.stdOut.contains(QLatin1String("OK"))) {
            logEvent("WG", QStringLiteral("Download failed: ") + downloaded.stdOut.trimmed());
            co_return false;
        }
        const bool trusted = co_await _installerIsTrusted(file);
        if (!self)
            co_return false;
        if (!trusted) {
            // A rejected installer is deleted, so it is never run.
            m_seams.files.removeFile(file);
            co_return false;
        }
        logEvent("WG", QStringLiteral("Installing WireGuard (one-time UAC)..."));
        // The installer's own result is not read. Success is judged only by the lookup after the
        // cache is cleared.
        co_await _runSilent(QStringLiteral("powershell"),
                            PowerShellScripts::arguments(PowerShellScripts::runInstallerElevated(file)), 180s);
        if (!self)
            co_return false;
        co_await m_seams.clock.sleep(3s);
        if (!self)
            co_return false;
        m_seams.files.removeFile(file);
        // Clearing the locator's cache makes the next check look again instead of reusing the
        // earlier "not installed" answer.
        m_locator.clearCache();
        co_return _isWireGuardInstalled();
    } catch (const std::exception& error) {
        logEvent("WG", QStringLiteral("Install error: ") + QString::fromLocal8Bit(error.what()));
    }
    co_return false;
}

QCoro::Task<bool> WindowsWireguardEngine::_installerIsTrusted(QString file) {
    // The installer is run elevated next, so only a validly signed one from the expected publisher goes on.
    const QString publisher = QString::fromUtf8(BuildSettings::wireGuardPublisher);
    const ProcessResult checked = co_await _runPsSilent(PowerShellScripts::signatureCheck(file), 30s);
    const QString verdict = checked.stdOut.trimmed();
    // An empty publisher setting rejects every installer. Otherwise the trimmed output must equal
    // "SIGNER:" followed by the publisher, exactly.
    if (!publisher.isEmpty() && verdict == QStringLiteral("SIGNER:") + publisher)
        co_return true;
    logEvent("WG", QStringLiteral("Installer signature rejected: ") +
                       (verdict.isEmpty() ? QStringLiteral("no verdict") : verdict));
    co_return false;
}
