// Installing WireGuard when it is missing: a download checked for its signer, then its installer run elevated.
#include "build_settings.h"
#include "platform/file_system.h"
#include "service/engine/windows/windows_wireguard_engine.h"
#include "service/wireguard/powershell_scripts.h"
#include "core/clock.h"
#include "core/log.h"

#include <exception>

using namespace std::chrono_literals;

// An installed WireGuard ends here at once; otherwise it is a download, a signer check, an
// elevated install, a 3 s pause and a fresh look for it.
QCoro::Task<bool> WindowsWireguardEngine::_ensureWireGuard() {
    if (_isWireGuardInstalled())
        co_return true;
    QPointer<WindowsWireguardEngine> self(this);
    const QString file = m_paths.installerFile();
    try {
        logEvent("WG", QStringLiteral("WireGuard not installed, downloading..."));
        const QString url = QString::fromUtf8(BuildSettings::wireGuardDownloadHost) +
                            QStringLiteral("/windows-client/wireguard-installer.exe");
        const ProcessResult downloaded = co_await m_tools.runPowerShell(PowerShellScripts::download(url, file), 120s);
        if (!self)
            co_return false;
        // Success is judged only by "OK" appearing anywhere in the script's output.
        if (!downloaded.stdOut.contains(QLatin1String("OK"))) {
            logEvent("WG", QStringLiteral("Download failed: ") + downloaded.stdOut.trimmed());
            co_return false;
        }
        const bool trusted = co_await _installerIsTrusted(file);
        if (!self)
            co_return false;
        if (!trusted) {
            // A rejected installer is deleted so it does not stay on disk.
            m_seams.files.removeFile(file);
            co_return false;
        }
        logEvent("WG", QStringLiteral("Installing WireGuard (one-time UAC)..."));
        // The installer's result is ignored; only the presence check at the end decides.
        co_await m_tools.runPowerShell(PowerShellScripts::runInstallerElevated(file), 180s);
        if (!self)
            co_return false;
        co_await m_seams.clock.sleep(3s);
        if (!self)
            co_return false;
        m_seams.files.removeFile(file);
        // Cleared so the check below looks again instead of reusing what the locator found before.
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
    const ProcessResult checked = co_await m_tools.runPowerShell(PowerShellScripts::signatureCheck(file), 30s);
    const QString verdict = checked.stdOut.trimmed();
    // An empty publisher setting rejects every installer; otherwise the trimmed output must equal
    // "SIGNER:" plus the publisher exactly, so "SIGNER:" followed by any other name, or by
    // nothing, fails.
    if (!publisher.isEmpty() && verdict == QStringLiteral("SIGNER:") + publisher)
        co_return true;
    logEvent("WG", QStringLiteral("Installer signature rejected: ") +
                       (verdict.isEmpty() ? QStringLiteral("no verdict") : verdict));
    co_return false;
}
