#include "service/wireguard/powershell_scripts.h"

#include "service/wireguard/tunnel_names.h"

namespace {
/// A literal inside single quotes: PowerShell expands nothing there, and a quote is written twice.
QString singleQuoted(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}
} // namespace

namespace PowerShellScripts {

QStringList arguments(const QString& script) {
    return {QStringLiteral("-NoProfile"),       QStringLiteral("-NonInteractive"),
            QStringLiteral("-WindowStyle"),     QStringLiteral("Hidden"),
            QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
            QStringLiteral("-Command"),         script};
}

QString download(const QString& url, const QString& file) {
    // Single quotes: in double quotes "$" and "`" in the TEMP path would expand.
    return QStringLiteral("[Net.ServicePointManager]::SecurityProtocol = [Net.SecurityProtocolType]::Tls12; "
                          "Invoke-WebRequest -Uri %1 -OutFile %2 -UseBasicParsing; "
                          "if (Test-Path -LiteralPath %2) { 'OK' } else { 'FAIL' }")
        .arg(singleQuoted(url), singleQuoted(file));
}

QString signatureCheck(const QString& file) {
    return QStringLiteral("$s = Get-AuthenticodeSignature -LiteralPath %1; "
                          "if ($s.Status -eq 'Valid') { 'SIGNER:' + $s.SignerCertificate.GetNameInfo("
                          "[Security.Cryptography.X509Certificates.X509NameType]::SimpleName, $false) } "
                          "else { 'INVALID:' + $s.Status }")
        .arg(singleQuoted(file));
}

QString runInstallerElevated(const QString& file) {
    return QStringLiteral("Start-Process -FilePath %1 -Verb RunAs -Wait").arg(singleQuoted(file));
}

/// The command after cmd's /s /c: with /s cmd strips only the outer pair of quotes, so the path keeps its own
/// even when it holds & or ^ (without /s such a path would lose them and be split at the &).
QString cmdCommand(const QString& path) {
    return singleQuoted(QStringLiteral("\"\"") + path + QStringLiteral("\"\""));
}

QString runBatchElevated(const QString& batchFile) {
    return QStringLiteral("Start-Process cmd -Verb RunAs -Wait -WindowStyle Hidden -ArgumentList '/s','/c',%1")
        .arg(cmdCommand(batchFile));
}

QString runKillSwitchScriptElevated(const QString& script) {
    return QStringLiteral("Start-Process cmd -ArgumentList '/s','/c',%1 -Verb RunAs -WindowStyle Hidden -Wait")
        .arg(cmdCommand(script));
}

QString watchdog(qint64 pid, const QString& service) {
    // The elevated set-up opens the service to interactive users only after it started it: a client that ends in
    // between must not leave it running, so the stop is tried each second until the service no longer runs.
    return QStringLiteral("try { Wait-Process -Id %1 -ErrorAction Stop } catch {} ; "
                          "for ($i = 0; $i -lt %3; $i++) { net stop '%2' 2>$null ; "
                          "if ((Get-Service '%2' -ErrorAction SilentlyContinue).Status -ne 'Running') { break } ; "
                          "Start-Sleep -Seconds 1 }")
        .arg(pid)
        .arg(service)
        .arg(kWatchdogStopAttempts);
}

QString pipeClient(const QString& command) {
    const QString encoded = QString::fromLatin1(command.toUtf8().toBase64());
    return QStringLiteral("try { $c=[Text.Encoding]::UTF8.GetString([Convert]::FromBase64String('%1')); "
                          "$p=New-Object IO.Pipes.NamedPipeClientStream('.','%2',[IO.Pipes.PipeDirection]::InOut); "
                          "$p.Connect(1500); $w=New-Object IO.StreamWriter($p); $r=New-Object IO.StreamReader($p); "
                          "$w.WriteLine($c); $w.Flush(); Write-Output $r.ReadLine(); $p.Close()} "
                          "catch { Write-Output 'PIPE_ERROR' }")
        .arg(encoded, TunnelNames::privilegedService);
}

} // namespace PowerShellScripts
