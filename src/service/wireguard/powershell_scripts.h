#pragma once
// The PowerShell command texts the engine runs. Each is handed to PowerShell as one -Command argument.

#include <QString>
#include <QStringList>

namespace PowerShellScripts {
/// "-NoProfile" ... "-Command", script: a hidden, non-interactive PowerShell without profile or policy checks.
QStringList arguments(const QString& script);
QString download(const QString& url, const QString& file);
/// Prints "SIGNER:{name}" for a valid Authenticode signature, "INVALID:{status}" otherwise.
QString signatureCheck(const QString& file);
QString runInstallerElevated(const QString& file);
QString runBatchElevated(const QString& batchFile);
QString runKillSwitchScriptElevated(const QString& script);
/// Stops of the tunnel service the watchdog tries, one a second, once the client is gone.
inline constexpr int kWatchdogStopAttempts = 120;
QString watchdog(qint64 pid, const QString& service);
/// Sends one line to the privileged service's pipe and prints its one-line answer ("PIPE_ERROR" on failure).
QString pipeClient(const QString& command);
} // namespace PowerShellScripts
