// The PowerShell scripts the simulated host understands, each matched as a whole against its known text, and
// the privileged service that answers the pipe client.
#include "simulated_windows_host.h"

#include "manual_clock.h"

#include <QRegularExpression>

using namespace std::chrono_literals;

namespace {

/// Matches `text` against `pattern` in full; "«»" marks a captured part, everything else is literal.
std::optional<QStringList> matchScript(const QString& pattern, const QString& text) {
    // Builds the regex from the pattern's literal parts, each escaped, with a lazy "(.*?)" capture
    // between neighbours; for example "-Uri '«»' -OutFile" becomes the escaped "-Uri '", then
    // "(.*?)", then the escaped "' -OutFile".
    QString regex;
    const QStringList parts = pattern.split(QStringLiteral("«»"));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            regex += QStringLiteral("(.*?)");
        regex += QRegularExpression::escape(parts.at(i));
    }
    // The anchored pattern requires the whole script to match, so any extra text before or after
    // makes it unrecognised. DotMatchesEverything lets a capture span line breaks.
    const auto match =
        QRegularExpression(QRegularExpression::anchoredPattern(regex), QRegularExpression::DotMatchesEverythingOption)
            .match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // capturedTexts() starts with the whole match, so mid(1) leaves one entry per «», in pattern
    // order.
    return match.capturedTexts().mid(1);
}

// The command travels as the base64 of its UTF-8 bytes. powershell() decodes it the same way and
// answers with the single line the script would read back.
const QString pipeScript = QStringLiteral(
    "try { $c=[Text.Encoding]::UTF8.GetString([Convert]::FromBase64String('«»')); "
    "$p=New-Object IO.Pipes.NamedPipeClientStream('.','KorvaneVPNService',[IO.Pipes.PipeDirection]::InOut); "
    "$p.Connect(1500); $w=New-Object IO.StreamWriter($p); $r=New-Object IO.StreamReader($p); $w.WriteLine($c); "
    "$w.Flush(); Write-Output $r.ReadLine(); $p.Close()} catch { Write-Output 'PIPE_ERROR' }");
// Three captures: the URL, the output file and the file tested afterwards. powershell() rejects
// the script unless the last two are the same.
const QString downloadScript = QStringLiteral(
    "[Net.ServicePointManager]::SecurityProtocol = [Net.SecurityProtocolType]::Tls12; Invoke-WebRequest -Uri '«»' "
    "-OutFile '«»' -UseBasicParsing; if (Test-Path -LiteralPath '«»') { 'OK' } else { 'FAIL' }");
const QString signatureScript = QStringLiteral(
    "$s = Get-AuthenticodeSignature -LiteralPath '«»'; if ($s.Status -eq 'Valid') { 'SIGNER:' + "
    "$s.SignerCertificate.GetNameInfo([Security.Cryptography.X509Certificates.X509NameType]::SimpleName, $false) } "
    "else { 'INVALID:' + $s.Status }");
const QString installerScript = QStringLiteral("Start-Process -FilePath '«»' -Verb RunAs -Wait");
// The elevated batch script and the kill-switch script below differ only in argument order. Both
// lead to elevatedStart("cmd", batch path).
const QString batchScript =
    QStringLiteral("Start-Process cmd -Verb RunAs -Wait -WindowStyle Hidden -ArgumentList '/s','/c','\"\"«»\"\"'");
const QString killSwitchScript =
    QStringLiteral("Start-Process cmd -ArgumentList '/s','/c','\"\"«»\"\"' -Verb RunAs -WindowStyle Hidden -Wait");

// The exact seven switches that must come before the script. powershell() accepts only these, in
// this order, followed by the script as the eighth argument.
const QStringList hiddenPowerShell{QStringLiteral("-NoProfile"),       QStringLiteral("-NonInteractive"),
                                   QStringLiteral("-WindowStyle"),     QStringLiteral("Hidden"),
                                   QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
                                   QStringLiteral("-Command")};

/// The text of a single-quoted PowerShell literal: a doubled quote stands for one.
QString literal(QString quoted) {
    // Captures keep the script's quoting, so each one passes through here before use; for example
    // it''s becomes it's.
    return quoted.replace(QStringLiteral("''"), QStringLiteral("'"));
}

// Mirrors Write-Output: exit code 0 and the line ending in CRLF.
ProcessResult printed(const QString& line) {
    return {0, line + QStringLiteral("\r\n"), QString()};
}

} // namespace

QCoro::Task<ProcessResult> SimulatedWindowsHost::powershell(QStringList arguments, std::chrono::milliseconds limit) {
    // value(7) gives an empty string, not a failure, when fewer arguments arrive; the size check
    // below then rejects the call.
    const QString script = arguments.value(7);
    if (arguments.size() != 8 || arguments.mid(0, 7) != hiddenPowerShell) {
        problems << QStringLiteral("powershell arguments: ") + arguments.join(QLatin1Char(' '));
        co_return ProcessResult{1, QString(), QStringLiteral("unexpected arguments")};
    }
    // Scripts are tried in a fixed order and the first full match wins. A script matching none of
    // them is recorded in problems.
    if (const auto pipe = matchScript(pipeScript, script)) {
        const QString command = QString::fromUtf8(QByteArray::fromBase64(pipe->at(0).toLatin1()));
        // Recorded before the override or service checks, so tests see every command sent,
        // including ones that fail.
        pipeCommands << command;
        // The override takes precedence over the service state, so a test can fake any reply
        // without a running service.
        if (pipeOutputOverride)
            co_return printed(*pipeOutputOverride);
        if (!privilegedServiceRunning) {
            // Advances the manual clock by the script's connect timeout before the catch block
            // would print PIPE_ERROR.
            co_await m_clock.sleep(1500ms); // Connect(1500) gives up
            co_return printed(QStringLiteral("PIPE_ERROR"));
        }
        co_return printed(pipeAnswer(command));
    }
    if (const auto download = matchScript(downloadScript, script)) {
        const QString url = literal(download->at(0));
        const QString file = literal(download->at(1));
        if (literal(download->at(2)) != file) {
            problems << QStringLiteral("download checks another file");
            co_return ProcessResult{1, QString(), QStringLiteral("bad script")};
        }
        // An unknown URL, or a file the user may not write, gives exit code 0 with FAIL on stdout
        // (the script's own else branch) plus an error on stderr.
        if (!m_downloads.contains(url) || !writeAny(file, "WIREGUARD-INSTALLER", false))
            co_return ProcessResult{0, QStringLiteral("FAIL\r\n"),
                                    QStringLiteral("Invoke-WebRequest : Unable to connect to the remote server\r\n")};
        // The signer offered for the URL is attached to the downloaded file, so a later signature
        // script reports it. An empty signer reads as unsigned.
        m_signatures.insert(key(file), m_downloads.value(url));
        co_return printed(QStringLiteral("OK"));
    }
    if (const auto signature = matchScript(signatureScript, script)) {
        const QString file = literal(signature->at(0));
        // A missing file fails the script outright instead of printing INVALID.
        if (!isFile(file))
            co_return ProcessResult{1, QString(), QStringLiteral("Cannot find path because it does not exist.")};
        const QString signer = m_signatures.value(key(file));
        co_return printed(signer.isEmpty() ? QStringLiteral("INVALID:NotSigned") : QStringLiteral("SIGNER:") + signer);
    }
    if (const auto installer = matchScript(installerScript, script))
        co_return co_await elevatedStart(QStringLiteral("installer"), literal(installer->at(0)), limit);
    if (const auto batch = matchScript(batchScript, script))
        co_return co_await elevatedStart(QStringLiteral("cmd"), literal(batch->at(0)), limit);
    if (const auto killSwitch = matchScript(killSwitchScript, script))
        co_return co_await elevatedStart(QStringLiteral("cmd"), literal(killSwitch->at(0)), limit);
    problems << QStringLiteral("powershell script: ") + script;
    co_return ProcessResult{1, QString(), QStringLiteral("unrecognised script")};
}

QCoro::Task<ProcessResult> SimulatedWindowsHost::elevatedStart(QString what, QString target,
                                                               std::chrono::milliseconds limit) {
    // Hung prompts are counted too, but lastPromptAt is set only once a prompt is answered.
    ++elevationPrompts;
    if (elevation == ElevationAnswer::Hang) {
        // A hung prompt uses up the caller's whole limit on the manual clock, then reports a
        // timeout.
        co_await m_clock.sleep(limit);
        co_return ProcessResult::timeout();
    }
    lastPromptAt = m_clock.elapsedMs();
    if (elevation == ElevationAnswer::Decline)
        co_return ProcessResult{1, QString(),
                                QStringLiteral("Start-Process : This command cannot be run due to the error: "
                                               "The operation was canceled by the user.\r\n")};
    if (what == QLatin1String("installer")) {
        // WireGuard is installed only when the target holds the content the download script
        // writes. Any other target still succeeds but installs nothing.
        if (isFile(target) && readFile(target)->startsWith("WIREGUARD-INSTALLER"))
            installWireGuard();
        co_return ProcessResult{0, QString(), QString()};
    }
    if (!isFile(target))
        co_return ProcessResult{0, QString(), QString()}; // cmd starts, finds nothing to run
    // The batch runs to completion, including any awaited sleeps, before the script returns.
    const int code = co_await runBatchElevated(target);
    Q_UNUSED(code) // Start-Process -Wait without -PassThru does not report the script's exit code
    co_return ProcessResult{0, QString(), QString()};
}

QString SimulatedWindowsHost::pipeAnswer(const QString& command) {
    // Commands are '|'-separated fields with the verb first. Field counts are checked exactly, so
    // a known verb with the wrong count falls through to "unknown command".
    const QStringList fields = command.split(QLatin1Char('|'));
    const QString verb = fields.value(0);
    // Fields: wireguard.exe path, configuration path, tunnel name, SDDL.
    if (verb == QLatin1String("WG_INSTALL_TUNNEL") && fields.size() == 5) {
        if (!fields.at(1).endsWith(QLatin1String("\\wireguard.exe")) || !isFile(fields.at(1)) || !isFile(fields.at(2)))
            return QStringLiteral("ERROR: wireguard or configuration missing");
        // Any existing tunnel with this name is replaced. The new one is started through the map
        // entry, not the local copy, so its running state stays in tunnels.
        tunnels.remove(fields.at(3));
        SimTunnelService service;
        service.configPath = fields.at(2);
        service.sddl = fields.at(4);
        tunnels.insert(fields.at(3), service);
        startTunnel(tunnels[fields.at(3)]);
        return QStringLiteral("OK");
    }
    if (verb == QLatin1String("WG_GRANT_CONFIG_DIR") && fields.size() == 2) {
        // Gives S-1-5-4 inherited modify rights on the folder, creating its ACL entry if it has
        // none.
        m_acls[key(fields.at(1))].grants.insert(QStringLiteral("S-1-5-4"), QStringLiteral("(OI)(CI)M"));
        return QStringLiteral("OK");
    }
    if (verb == QLatin1String("WG_UNINSTALL_TUNNEL") && fields.size() == 3)
        return tunnels.remove(fields.at(2)) > 0 ? QStringLiteral("OK") : QStringLiteral("ERROR: no such tunnel");
    // Whole-command comparison: these verbs take no fields. Existing kill-switch rules are cleared
    // first, so switching from the LAN form to the plain one drops the two LAN rules.
    if (command == QLatin1String("KILL_SWITCH_ON") || command == QLatin1String("KILL_SWITCH_ON_LAN")) {
        for (const QString& name : killSwitchRuleNames())
            firewallRules.remove(name);
        QStringList rules{QStringLiteral("AllowDNS"), QStringLiteral("AllowDHCP"), QStringLiteral("AllowWG"),
                          QStringLiteral("AllowWGExe")};
        if (command == QLatin1String("KILL_SWITCH_ON_LAN"))
            rules << QStringLiteral("AllowLAN") << QStringLiteral("AllowLocal");
        for (const QString& rule : rules)
            firewallRules.insert(QStringLiteral("KorvaneVPN_KillSwitch_") + rule, QStringLiteral("by service"));
        // With the allow rules in place, outbound traffic is blocked by default.
        firewallPolicy(QStringLiteral("blockinbound"), QStringLiteral("blockoutbound"));
        return QStringLiteral("OK");
    }
    if (command == QLatin1String("KILL_SWITCH_OFF")) {
        for (const QString& name : killSwitchRuleNames())
            firewallRules.remove(name);
        // Removes every kill-switch rule and restores allow-by-default outbound, keeping inbound
        // blocked.
        firewallPolicy(QStringLiteral("blockinbound"), QStringLiteral("allowoutbound"));
        return QStringLiteral("OK");
    }
    return QStringLiteral("ERROR: unknown command");
}
