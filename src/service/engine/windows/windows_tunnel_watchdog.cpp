/*
 * Runs the watchdog as a detached PowerShell process given this client's process id and the tunnel
 * service name, keeping its process id so stop() can kill it and forget it.
 */
#include "service/engine/windows/windows_tunnel_watchdog.h"

#include "platform/environment.h"
#include "platform/process_runner.h"
#include "service/wireguard/powershell_scripts.h"
#include "service/wireguard/tunnel_names.h"
#include "core/log.h"

void WindowsTunnelWatchdog::start() {
    // Ending any earlier one first keeps at most one process tracked.
    stop();
    const qint64 pid = m_environment.processId();
    const std::optional<qint64> watchdog =
        m_runner.startDetached(QStringLiteral("powershell"),
                               PowerShellScripts::arguments(PowerShellScripts::watchdog(pid, TunnelNames::service)));
    if (!watchdog)
        return;
    m_pid = watchdog;
    logEvent("WG", QStringLiteral("Watchdog started (watching PID %1)").arg(pid));
}

void WindowsTunnelWatchdog::stop() {
    if (!m_pid)
        return;
    m_runner.kill(*m_pid);
    m_pid.reset();
}
