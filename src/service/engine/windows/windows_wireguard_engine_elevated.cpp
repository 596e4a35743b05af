// The last rung and one-time set-up: the elevated command script behind the Windows elevation prompt.
#include "platform/file_system.h"
#include "service/engine/windows/windows_wireguard_engine.h"
#include "service/wireguard/elevated_script.h"
#include "service/wireguard/powershell_scripts.h"
#include "core/clock.h"
#include "core/log.h"

using namespace std::chrono_literals;

QCoro::Task<bool> WindowsWireguardEngine::_connectElevated(QString text) {
    // Each await can outlive the engine; self is null then, and the method returns false without
    // touching members.
    QPointer<WindowsWireguardEngine> self(this);
    // With a tunnel that could not be stopped still up, the adapter below proves nothing: only the script's run does.
    const bool replacing = _isTunnelActive();
    FileSystem& files = m_seams.files;
    const QString pending = m_paths.pendingConfigFile();
    const QString batch = m_paths.elevatedScriptFile();
    const QString log = m_paths.elevatedLogFile();
    // Removes the script, the pending configuration and the script's log.
    const auto cleanUp = [&files, pending, batch, log] {
        files.removeFile(batch);
        files.removeFile(pending);
        files.removeFile(log);
    };
    if (!files.writeFile(pending, text.toUtf8())) {
        logEvent("WG", QStringLiteral("Failed to write temp config: ") + _writeError(pending));
        co_return false;
    }
    const ElevatedScriptPaths paths{pending,
                                    log,
                                    m_paths.confDir(),
                                    m_paths.confFile(),
                                    _wireguardExe(),
                                    m_paths.dataDir(),
                                    m_paths.killSwitchOnScript(),
                                    m_paths.killSwitchOnLanScript(),
                                    m_paths.killSwitchOffScript(),
                                    m_paths.appDir()};
    if (!files.writeFile(batch, ElevatedScript::build(paths).toUtf8())) {
        logEvent("WG", QStringLiteral("Elevated connect error: ") + _writeError(batch));
        cleanUp();
        co_return false;
    }
    logEvent("WG", QStringLiteral("Running elevated connect (UAC)..."));
    // The result is not read: whether the script ran is judged from its log, then from the
    // adapter.
    co_await m_tools.runPowerShell(PowerShellScripts::runBatchElevated(batch), 90s);
    if (!self)
        co_return false;
    const std::optional<QByteArray> content = files.readFile(log);
    if (content)
        logEvent("WG", QStringLiteral("Elevated bat log:\n") + QString::fromLocal8Bit(*content));
    else
        logEvent("WG", QStringLiteral("Could not read elevated bat log"));
    // No log with an old tunnel up means the new configuration never ran, and the adapter wait
    // would only find the old tunnel; without an old tunnel, a missing log still leaves the
    // adapter to decide.
    if (!content && replacing) {
        logEvent("WG", QStringLiteral("The elevated connect did not run: the previous tunnel is still the one up"));
        cleanUp();
        co_return false;
    }
    // A pause before the adapter checks; a newer operation arriving meanwhile ends the rung here.
    co_await m_seams.clock.sleep(2s);
    if (!self)
        co_return false;
    if (_superseded()) {
        cleanUp();
        co_return false;
    }
    // The files go before the wait, which then polls the adapter every 300 ms for up to 12 s.
    cleanUp();
    co_return co_await _waitForTunnel(12000);
}
