// The ways to bring the tunnel service up without a prompt (fast switch, net start as the user, the privileged
// service's pipe), and the adapter checks all of them end with.
#include "platform/file_system.h"
#include "service/engine/windows/windows_wireguard_engine.h"
#include "service/wireguard/tunnel_names.h"
#include "core/clock.h"
#include "core/log.h"

using namespace std::chrono_literals;

namespace {
// Builds the argument list for net or sc: the verb followed by the tunnel service's name.
QStringList serviceCommand(const char* verb) {
    return {QLatin1String(verb), TunnelNames::service};
}

// A zero exit or the "already been started" text counts as started, so exit code 2 with that text
// in stdErr still returns true.
bool startSucceeded(const ProcessResult& result) {
    // Where Windows prints this message is not certain, so both outputs count.
    const QLatin1String alreadyStarted("already been started");
    return result.exitCode == 0 || result.stdOut.contains(alreadyStarted) || result.stdErr.contains(alreadyStarted);
}
} // namespace

bool WindowsWireguardEngine::_writeTunnelConfig(const QString& text) {
    return m_seams.files.writeFile(m_paths.confFile(), text.toUtf8());
}

// Only the path is given; the file system's reason for the failure is not reported.
QString WindowsWireguardEngine::_writeError(const QString& path) const {
    return QStringLiteral("cannot write ") + path;
}

// Stops the running service, waits for its adapter to vanish, rewrites the configuration and
// starts the service again, all without a prompt.
QCoro::Task<bool> WindowsWireguardEngine::_switchTunnel(QString text) {
    QPointer<WindowsWireguardEngine> self(this);
    logEvent("WG", QStringLiteral("Fast switch: stopping service..."));
    co_await m_tools.run(QStringLiteral("net"), serviceCommand("stop"), 8s);
    bool stopped = false;
    // Up to 10 checks 200 ms apart, about 2 s; stopped stays false when the adapter outlasts all
    // of them.
    for (int attempt = 0; self && attempt < 10; ++attempt) {
        co_await m_seams.clock.sleep(200ms);
        if (!self)
            break;
        stopped = !_isTunnelActive();
        if (stopped)
            break;
    }
    // Checked after the stop: a newer operation takes over with the service already down.
    if (!self || _superseded())
        co_return false;
    if (!stopped) {
        // The service still runs the old server: "already been started" below would only be that old tunnel.
        logEvent("WG", QStringLiteral("Fast switch: service did not stop"));
        co_return false;
    }
    if (!_writeTunnelConfig(text)) {
        logEvent("WG", QStringLiteral("Fast switch: cannot write config: ") + _writeError(m_paths.confFile()));
        co_return false;
    }
    logEvent("WG", QStringLiteral("Fast switch: config updated"));
    // Started before net start, so the restarted service has a watchdog even if none was running.
    if (!m_watchdog.isRunning())
        m_watchdog.start();
    const ProcessResult started = co_await m_tools.run(QStringLiteral("net"), serviceCommand("start"), 8s);
    if (!self)
        co_return false;
    // A non-empty runError ends the switch before the exit code is read.
    if (const auto error = WindowsTools::runError(started)) {
        logEvent("WG", QStringLiteral("Fast switch: start failed: ") + *error);
        co_return false;
    }
    logEvent("WG", QStringLiteral("Fast switch: net start exit=%1").arg(started.exitCode));
    if (!startSucceeded(started))
        co_return false;
    co_return co_await _waitForTunnel(8000);
}

// Only queries the service: a zero exit or SERVICE_NAME in the output means this user can reach
// it, so net start is worth trying.
QCoro::Task<bool> WindowsWireguardEngine::_canUserControlService() {
    const ProcessResult result = co_await m_tools.run(QStringLiteral("sc"), serviceCommand("query"), 5s);
    co_return result.exitCode == 0 || result.stdOut.contains(QLatin1String("SERVICE_NAME"));
}

QCoro::Task<bool> WindowsWireguardEngine::_connectViaService(QString text) {
    QPointer<WindowsWireguardEngine> self(this);
    const QString file = m_paths.confFile();
    // A failed write does not end this rung: net start then runs whatever configuration the file
    // already holds.
    if (_writeTunnelConfig(text))
        logEvent("WG", QStringLiteral("Config written to ") + file);
    else
        logEvent("WG", QStringLiteral("Cannot write config (non-admin, using existing): ") + _writeError(file));
    const ProcessResult started = co_await m_tools.run(QStringLiteral("net"), serviceCommand("start"), 10s);
    if (!self)
        co_return false;
    if (const auto error = WindowsTools::runError(started)) {
        logEvent("WG", QStringLiteral("net start error: ") + *error);
        co_return false;
    }
    logEvent("WG", QStringLiteral("net start exit=%1: %2").arg(started.exitCode).arg(started.stdOut.trimmed()));
    if (!startSucceeded(started)) {
        logEvent("WG", QStringLiteral("net start failed: ") + started.stdErr.trimmed());
        co_return false;
    }
    co_return co_await _waitForTunnel(10000);
}

QCoro::Task<bool> WindowsWireguardEngine::_connectViaServicePipe(QString text) {
    QPointer<WindowsWireguardEngine> self(this);
    const QString confDir = m_paths.confDir();
    const QString confFile = m_paths.confFile();
    // The directory is made when missing; a failure to create it ends the rung before anything is
    // sent.
    if (!m_seams.files.isDirectory(confDir) && !m_seams.files.makePath(confDir)) {
        logEvent("WG", QStringLiteral("Cannot write config for service pipe: cannot create ") + confDir);
        co_return false;
    }
    if (!_writeTunnelConfig(text)) {
        logEvent("WG", QStringLiteral("Cannot write config for service pipe: ") + _writeError(confFile));
        co_return false;
    }
    // The command is five fields joined by '|': the verb, the WireGuard executable, the
    // configuration file, the tunnel name and its security descriptor.
    const QString install = QStringList{QStringLiteral("WG_INSTALL_TUNNEL"), _wireguardExe(), confFile,
                                        TunnelNames::tunnel, TunnelNames::serviceSddl}
                                .join(QLatin1Char('|'));
    const std::optional<QString> reply = co_await m_tools.sendServiceCommand(install);
    if (!self)
        co_return false;
    // Only a reply that trims to "OK" counts; no reply at all is logged as "null".
    if (reply && reply->trimmed() == QLatin1String("OK")) {
        logEvent("WG", QStringLiteral("Tunnel installed via service pipe"));
        // The grant's reply is not checked; the adapter wait decides.
        co_await m_tools.sendServiceCommand(QStringLiteral("WG_GRANT_CONFIG_DIR|") + confDir);
        if (!self)
            co_return false;
        co_return co_await _waitForTunnel(12000);
    }
    logEvent("WG", QStringLiteral("Service pipe connect failed: ") + reply.value_or(QStringLiteral("null")));
    co_return false;
}

// Polls the adapter until it appears or limitMs passes; with exact 300 ms sleeps and 8000 ms,
// polls fall at 300, 600 … 8100 ms, 27 in all, since the last sleep begins at 7800 < 8000.
QCoro::Task<bool> WindowsWireguardEngine::_waitForTunnel(int limitMs) {
    QPointer<WindowsWireguardEngine> self(this);
    const qint64 started = m_seams.clock.elapsedMs();
    while (m_seams.clock.elapsedMs() - started < limitMs) {
        co_await m_seams.clock.sleep(300ms);
        // A destroyed engine or a newer operation ends the wait with false right after any sleep.
        if (!self || _superseded())
            co_return false;
        if (_isTunnelActive()) {
            logEvent("WG", QStringLiteral("Tunnel active after %1ms").arg(m_seams.clock.elapsedMs() - started));
            co_return true;
        }
    }
    logEvent("WG", QStringLiteral("Tunnel did not start within %1ms").arg(limitMs));
    co_return false;
}
