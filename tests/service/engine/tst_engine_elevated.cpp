/*
 * Checks the batch script that ElevatedScript::build produces for the elevated connect, first line
 * by line against a hand-built list and then by running it twice on the simulated host in
 * EngineFixture. The helpers in the anonymous namespace rebuild the three kill-switch scripts the
 * batch writes, and echoed turns each one into the echo lines that write it, so the exact text and
 * the files left on the machine are both compared to one source. The later slots drive whole
 * connects through the engine to count elevation prompts, time a declined prompt, and check the
 * TEMP fallback, the quoting of unusual folder names and the replacement of a junction at the data
 * folder.
 */
#include "engine_fixture.h"
#include "log_capture.h"

#include "service/wireguard/elevated_script.h"

#include <QTest>

namespace {
// Shared by the helpers and the expected lines, so changing one of these paths changes both sides
// of each comparison.
const QString temp = QStringLiteral("C:\\Users\\alice\\AppData\\Local\\Temp");
const QString confDir = QStringLiteral("C:\\ProgramData\\WireGuard\\Configurations");
const QString dataDir = QStringLiteral("C:\\ProgramData\\KorvaneVPN");
const QString wireguardExe = QStringLiteral("C:\\Program Files\\WireGuard\\wireguard.exe");

// One silenced delete line per rule name. The eight names include the LAN and local rules, so each
// script clears whatever an earlier script of any variant left.
QStringList ruleDeletions() {
    QStringList lines;
    for (const char* rule :
         {"AllowVPN", "AllowLAN", "AllowLocal", "AllowDNS", "AllowDHCP", "AllowWG", "AllowWGExe", "AllowVPNCore"})
        lines << QStringLiteral("netsh advfirewall firewall delete rule name=KorvaneVPN_KillSwitch_") +
                     QLatin1String(rule) + QStringLiteral(" >nul 2>&1");
    return lines;
}

// Off by default: nothing of the local network is let through; with the allowance its ranges and subnet are.
QStringList expectedOnScript(bool allowLocalNetwork = false) {
    // The two allowance rules go between the deletions and the DNS rule. With the default they are
    // left out, giving 14 lines (echo off, 8 deletions, 5 more) against 16 with the allowance.
    QStringList lan;
    if (allowLocalNetwork)
        lan << QStringLiteral("netsh advfirewall firewall add rule name=KorvaneVPN_KillSwitch_AllowLAN dir=out "
                              "action=allow interface=any remoteip=10.0.0.0/8,172.16.0.0/12,192.168.0.0/16,"
                              "169.254.0.0/16,224.0.0.0/4,fe80::/10,fc00::/7,ff00::/8")
            << QStringLiteral("netsh advfirewall firewall add rule name=KorvaneVPN_KillSwitch_AllowLocal dir=out "
                              "action=allow remoteip=localsubnet");
    // The block policy comes last, after every allow rule has been added.
    return QStringList{QStringLiteral("@echo off")} + ruleDeletions() + lan +
           QStringList{
               QStringLiteral("netsh advfirewall firewall add rule name=KorvaneVPN_KillSwitch_AllowDNS dir=out "
                              "action=allow protocol=udp remoteport=53"),
               QStringLiteral("netsh advfirewall firewall add rule name=KorvaneVPN_KillSwitch_AllowDHCP dir=out "
                              "action=allow protocol=udp localport=68 remoteport=67"),
               QStringLiteral("netsh advfirewall firewall add rule name=KorvaneVPN_KillSwitch_AllowWG dir=out "
                              "action=allow protocol=udp remoteport=51820"),
               QStringLiteral("netsh advfirewall firewall add rule name=KorvaneVPN_KillSwitch_AllowWGExe dir=out "
                              "action=allow program=\"C:\\Program Files\\WireGuard\\wireguard.exe\""),
               QStringLiteral("netsh advfirewall set allprofiles firewallpolicy blockinbound,blockoutbound")};
}

// Same deletions, then outbound is allowed again: 10 lines in all.
QStringList expectedOffScript() {
    return QStringList{QStringLiteral("@echo off")} + ruleDeletions() +
           QStringList{QStringLiteral("netsh advfirewall set allprofiles firewallpolicy blockinbound,allowoutbound")};
}

// The brace list is positional, so its order must follow the declaration of ElevatedScriptPaths;
// pending, log, wireguardExe, ksOn, ksOnLan and ksOff are the fields this file also reads or sets
// by name.
ElevatedScriptPaths scriptPaths(const QString& appDir) {
    return {temp + QStringLiteral("\\wg_pending.conf"),
            temp + QStringLiteral("\\wg_elevated.log"),
            confDir,
            confDir + QStringLiteral("\\KorvaneVPN.conf"),
            wireguardExe,
            dataDir,
            dataDir + QStringLiteral("\\ks_on.cmd"),
            dataDir + QStringLiteral("\\ks_on_lan.cmd"),
            dataDir + QStringLiteral("\\ks_off.cmd"),
            appDir};
}

// Mirrors how the batch writes each script with echo inside a parenthesised block. The first line
// is passed through, and every later line has > and & caret-escaped so that cmd echoes them
// instead of redirecting or chaining. For example, " >nul 2>&1" becomes " ^>nul 2^>^&1". The loop
// variable is a copy, so replace leaves the input list unchanged.
QStringList echoed(const QStringList& scriptLines) {
    QStringList lines{QStringLiteral("echo @echo off")};
    for (QString line : scriptLines.mid(1))
        lines << QStringLiteral("echo ") + line.replace(QLatin1Char('>'), QStringLiteral("^>"))
                                               .replace(QLatin1Char('&'), QStringLiteral("^&"));
    return lines;
}

// Splits on CRLF only, so a bare LF would stay inside a line. The empty element after the final
// CRLF is dropped so the lists compare without it; split always returns at least one element, so
// last() has something to read.
QStringList scriptLines(const QString& text) {
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
} // namespace

// QTest runs the private slots in order, and each slot ending in _data supplies the rows for the
// slot with the same stem.
class EngineElevatedTest : public QObject {
    Q_OBJECT
private slots:
    void scriptLinesAreExact();
    void scriptSetsUpTheMachineAndRunsTwiceCleanly_data();
    void scriptSetsUpTheMachineAndRunsTwiceCleanly();
    void firstConnectPromptsOnceAndLaterStartsDoNot();
    void declinedPromptFailsAboutFourteenSecondsLater();
    void withoutTempTheFilesGoToCTemp();
    void anApostropheInTempIsQuotedForPowerShell();
    void anyLegalFolderNameIsQuotedForCmd_data();
    void anyLegalFolderNameIsQuotedForCmd();
    void aJunctionInPlaceOfTheDataFolderIsReplaced();
};

void EngineElevatedTest::scriptLinesAreExact() {
    const QString log = temp + QStringLiteral("\\wg_elevated.log");
    const QString toLog = QStringLiteral(" >> \"%1\" 2>&1").arg(log);
    const QString ksOn = dataDir + QStringLiteral("\\ks_on.cmd");
    const QString ksOnLan = dataDir + QStringLiteral("\\ks_on_lan.cmd");
    const QString ksOff = dataDir + QStringLiteral("\\ks_off.cmd");
    // A fixed application folder makes the SVCEXE line predictable.
    const QString script = ElevatedScript::build(scriptPaths(QStringLiteral("C:\\Program Files\\KorvaneVPN")));
    // The batch must end with the parenthesis that closes the service block, followed by CRLF.
    QVERIFY(script.endsWith(QStringLiteral(")\r\n")));
    // Equal counts mean every LF is preceded by CR, so no line break in the script is a bare LF.
    QCOMPARE(script.count(QLatin1Char('\n')), script.count(QStringLiteral("\r\n")));
    // Carets before the parentheses in the sc and icacls arguments keep cmd from reading them as
    // block delimiters. The three "(" … ") > file" pairs write the kill-switch scripts after the
    // data folder has been locked.
    const QStringList expected =
        QStringList{
            QStringLiteral("@echo off"),
            QStringLiteral("echo [%date% %time%] Starting elevated connect > \"%1\"").arg(log),
            QStringLiteral("if not exist \"%1\" mkdir \"%1\"").arg(confDir),
            QStringLiteral("copy /Y \"%1\\wg_pending.conf\" \"%2\\KorvaneVPN.conf\" >nul").arg(temp, confDir),
            QStringLiteral("\"%1\" /uninstalltunnelservice \"KorvaneVPN\" 2>nul").arg(wireguardExe),
            QStringLiteral("ping 127.0.0.1 -n 2 >nul"),
            QStringLiteral("\"%1\" /installtunnelservice \"%2\\KorvaneVPN.conf\"").arg(wireguardExe, confDir) + toLog,
            QStringLiteral("echo installtunnelservice exit=%errorlevel% >> \"%1\"").arg(log),
            QStringLiteral("ping 127.0.0.1 -n 2 >nul"),
            QStringLiteral("sc sdset \"WireGuardTunnel$KorvaneVPN\" D:^(A;;CCLCSWRPWPDTLOCRRC;;;SY^)"
                           "^(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA^)^(A;;CCLCSWRPWPDTLOCRRC;;;IU^)") +
                toLog,
            QStringLiteral("echo sc_sdset exit=%errorlevel% >> \"%1\"").arg(log),
            QStringLiteral("icacls \"%1\" /grant *S-1-5-4:^(OI^)^(CI^)M /T").arg(confDir) + toLog,
            QStringLiteral("echo icacls exit=%errorlevel% >> \"%1\"").arg(log),
            QStringLiteral("fsutil reparsepoint query \"%1\" >nul 2>&1").arg(dataDir),
            QStringLiteral("if not errorlevel 1 rmdir \"%1\"").arg(dataDir),
            QStringLiteral("if not exist \"%1\" mkdir \"%1\"").arg(dataDir),
            // The data folder is locked before the scripts that SYSTEM runs are written into it.
            QStringLiteral("icacls \"%1\" /setowner *S-1-5-32-544 /T /C").arg(dataDir) + toLog,
            QStringLiteral("icacls \"%1\" /reset /T /C").arg(dataDir) + toLog,
            QStringLiteral("icacls \"%1\" /inheritance:r /grant:r *S-1-5-18:^(OI^)^(CI^)F *S-1-5-32-544:^(OI^)^(CI^)F "
                           "*S-1-5-4:^(OI^)^(CI^)RX /T /C")
                    .arg(dataDir) +
                toLog,
            QStringLiteral("(")} +
        echoed(expectedOnScript()) + QStringList{QStringLiteral(") > \"%1\"").arg(ksOn), QStringLiteral("(")} +
        echoed(expectedOnScript(true)) + QStringList{QStringLiteral(") > \"%1\"").arg(ksOnLan), QStringLiteral("(")} +
        echoed(expectedOffScript()) +
        QStringList{
            QStringLiteral(") > \"%1\"").arg(ksOff),
            QStringLiteral("schtasks /Create /F /TN \"KorvaneVPN_KillSwitchOn\" /RU SYSTEM /RL HIGHEST /SC ONCE "
                           "/ST 00:00 /TR \"\\\"%1\\\"\"")
                    .arg(ksOn) +
                toLog,
            QStringLiteral("schtasks /Create /F /TN \"KorvaneVPN_KillSwitchOnLan\" /RU SYSTEM /RL HIGHEST /SC ONCE "
                           "/ST 00:00 /TR \"\\\"%1\\\"\"")
                    .arg(ksOnLan) +
                toLog,
            QStringLiteral("schtasks /Create /F /TN \"KorvaneVPN_KillSwitchOff\" /RU SYSTEM /RL HIGHEST /SC ONCE "
                           "/ST 00:00 /TR \"\\\"%1\\\"\"")
                    .arg(ksOff) +
                toLog,
            QStringLiteral("icacls \"C:\\Windows\\System32\\Tasks\\KorvaneVPN_KillSwitchOn\" /grant:r *S-1-5-4:RX") +
                toLog,
            QStringLiteral("icacls \"C:\\Windows\\System32\\Tasks\\KorvaneVPN_KillSwitchOnLan\" /grant:r *S-1-5-4:RX") +
                toLog,
            QStringLiteral("icacls \"C:\\Windows\\System32\\Tasks\\KorvaneVPN_KillSwitchOff\" /grant:r *S-1-5-4:RX") +
                toLog,
            QStringLiteral("echo ks_tasks_done >> \"%1\"").arg(log),
            QStringLiteral("set \"SVCEXE=C:\\Program Files\\KorvaneVPN\\korvanevpn_service.exe\""),
            QStringLiteral("if exist \"%SVCEXE%\" ("),
            QStringLiteral("  \"%SVCEXE%\" --remove 2>nul"),
            QStringLiteral("  ping 127.0.0.1 -n 2 >nul"),
            QStringLiteral("  \"%SVCEXE%\" --install") + toLog,
            QStringLiteral("  net start KorvaneVPNService") + toLog,
            QStringLiteral("  echo service_started >> \"%1\"").arg(log),
            QStringLiteral(")")};
    // Checks order as well as content: 20 setup lines up to the first "(", then 14, 16 and 10
    // echoed lines with their block ends, then 16 lines of tasks, grants and the service block,
    // for 80 in all.
    QCOMPARE(scriptLines(script), expected);
    // And the three that lock the data folder, the two that refuse a junction, and the local network's script (16
    // echoed lines and the two around them) with its task and grant; the block's own script lost the private
    // ranges' two rules and gained, as the removal's did, the deletion of the new one.
    QCOMPARE(expected.size(), 55 + 3 + 2 + 16 + 2 + 2);
    // Index 21 is the first deletion of the on script: indices 0 to 19 run through the first "(",
    // and index 20 is "echo @echo off".
    QCOMPARE(expected.at(21), QStringLiteral("echo netsh advfirewall firewall delete rule "
                                             "name=KorvaneVPN_KillSwitch_AllowVPN ^>nul 2^>^&1"));
}

// Only the third row creates the data folder and a script in it beforehand with an open ACL, so
// only that row exercises the owner and ACL reset over existing content.
void EngineElevatedTest::scriptSetsUpTheMachineAndRunsTwiceCleanly_data() {
    QTest::addColumn<bool>("serviceProgram");
    QTest::addColumn<bool>("plantedByUser");
    QTest::newRow("privileged service beside the client") << true << false;
    QTest::newRow("no privileged service") << false << false;
    QTest::newRow("data folder made first by a user") << false << true;
}

// Runs the same batch twice. The second run must reach the same state with no host problems, so
// every step has to cope with what the first run left: an existing folder, an existing tunnel
// service, existing tasks and existing script files.
void EngineElevatedTest::scriptSetsUpTheMachineAndRunsTwiceCleanly() {
    QFETCH(bool, serviceProgram);
    QFETCH(bool, plantedByUser);
    EngineFixture f;
    if (serviceProgram)
        f.host.placePrivilegedServiceProgram();
    const ElevatedScriptPaths paths = scriptPaths(f.host.applicationDir());
    if (plantedByUser) {
        // A user who creates the folder first owns it and can leave entries that let anyone write to it.
        const SimAcl open{
            QStringLiteral("S-1-5-21-1000"), true, {{QStringLiteral("S-1-1-0"), QStringLiteral("(OI)(CI)F")}}};
        // The planted ks_on.cmd content is later compared to expectedOnScript, which only passes
        // if the batch overwrote it.
        QVERIFY(f.host.makePath(dataDir));
        f.host.setAcl(dataDir, open);
        QVERIFY(f.host.writeFile(paths.ksOn, "@echo off\r\nnet user mallory /add\r\n"));
        f.host.setAcl(paths.ksOn, open);
    }
    const QString script = ElevatedScript::build(paths);
    const QString batch = temp + QStringLiteral("\\wg_connect.bat");
    QVERIFY(f.host.writeFile(batch, script.toUtf8()));
    QVERIFY(f.host.writeFile(paths.pending, kServerConfig.toUtf8()));

    for (int run = 1; run <= 2; ++run) {
        // The check only requires drive to return a non-negative value for the batch run.
        auto probe = startTask(f.host.runBatchElevated(batch));
        QVERIFY(f.drive(probe) >= 0);
        const QString log = f.host.fileText(paths.log);
        // These lines come from the script's "echo … exit=%errorlevel%" steps, so exit=0 reflects
        // the command just before each one.
        QVERIFY2(log.contains(QLatin1String("installtunnelservice exit=0")), qPrintable(log));
        QVERIFY2(log.contains(QLatin1String("sc_sdset exit=0")) && log.contains(QLatin1String("icacls exit=0")),
                 qPrintable(log));
        QVERIFY2(f.host.problems.isEmpty(), qPrintable(f.host.problems.join(QLatin1Char('\n'))));

        const SimTunnelService tunnel = f.host.tunnels.value(QStringLiteral("KorvaneVPN"));
        QVERIFY(tunnel.running);
        // The stored descriptor is the sc sdset argument with cmd's caret escapes removed.
        QCOMPARE(tunnel.sddl, QStringLiteral("D:(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)"
                                             "(A;;CCLCSWRPWPDTLOCRRC;;;IU)"));
        QCOMPARE(f.host.acl(confDir).grants.value(QStringLiteral("S-1-5-4")), QStringLiteral("(OI)(CI)M"));
        QCOMPARE(scriptLines(f.host.fileText(paths.ksOn)), expectedOnScript());
        QCOMPARE(scriptLines(f.host.fileText(paths.ksOnLan)), expectedOnScript(true));
        QCOMPARE(scriptLines(f.host.fileText(paths.ksOff)), expectedOffScript());
        QCOMPARE(f.host.scheduledTasks.value(QStringLiteral("KorvaneVPN_KillSwitchOn")),
                 QStringLiteral("\"%1\"").arg(paths.ksOn));
        QCOMPARE(f.host.scheduledTasks.value(QStringLiteral("KorvaneVPN_KillSwitchOnLan")),
                 QStringLiteral("\"%1\"").arg(paths.ksOnLan));
        QCOMPARE(f.host.scheduledTasks.value(QStringLiteral("KorvaneVPN_KillSwitchOff")),
                 QStringLiteral("\"%1\"").arg(paths.ksOff));
        for (const char* task : {"KorvaneVPN_KillSwitchOn", "KorvaneVPN_KillSwitchOnLan", "KorvaneVPN_KillSwitchOff"})
            QCOMPARE(f.host.acl(QStringLiteral("C:\\Windows\\System32\\Tasks\\") + QLatin1String(task))
                         .grants.value(QStringLiteral("S-1-5-4")),
                     QStringLiteral("RX"));
        // Covers the folder and the two on scripts, not ks_off. Only the folder itself is required
        // not to inherit.
        for (const QString& path : {dataDir, paths.ksOn, paths.ksOnLan}) {
            const SimAcl restricted = f.host.acl(path);
            QCOMPARE(restricted.owner, QStringLiteral("S-1-5-32-544"));
            QVERIFY(path != dataDir || !restricted.inherits);
            QCOMPARE(restricted.grants,
                     (QMap<QString, QString>{{QStringLiteral("S-1-5-18"), QStringLiteral("(OI)(CI)F")},
                                             {QStringLiteral("S-1-5-32-544"), QStringLiteral("(OI)(CI)F")},
                                             {QStringLiteral("S-1-5-4"), QStringLiteral("(OI)(CI)RX")}}));
        }
        // The service block runs only when the service program exists beside the client, which the
        // data row decides.
        QCOMPARE(f.host.privilegedServiceInstalled, serviceProgram);
        QCOMPARE(log.contains(QLatin1String("service_started")), serviceProgram);
    }
}

// The first connect runs the elevated batch under one prompt; the second connect, to a different
// server, must reuse what it set up, so the prompt count stays at 1.
void EngineElevatedTest::firstConnectPromptsOnceAndLaterStartsDoNot() {
    EngineFixture f;
    LogCapture log;
    QVERIFY(f.connect(kServerConfig, true));
    QCOMPARE(f.engine->stage(), VpnStage::Connected);
    QCOMPARE(f.host.elevationPrompts, 1);
    QVERIFY(log.contains(QStringLiteral("[WG] Using elevated connect (UAC)...")));
    QVERIFY(!log.matching(QStringLiteral("[WG] Elevated bat log:")).isEmpty());
    QVERIFY(f.host.outboundBlocked()); // armed through the tasks the script just registered
    // All three temporary files are gone after a successful connect.
    for (const QString& leftover :
         {QStringLiteral("wg_connect.bat"), QStringLiteral("wg_pending.conf"), QStringLiteral("wg_elevated.log")})
        QVERIFY(!f.host.exists(temp + QLatin1Char('\\') + leftover));

    QVERIFY(f.stop());
    QVERIFY(!f.host.outboundBlocked());
    QVERIFY(f.connect(kOtherServerConfig, true));
    QCOMPARE(f.engine->stage(), VpnStage::Connected);
    QCOMPARE(f.host.elevationPrompts, 1);
    QVERIFY2(f.host.problems.isEmpty(), qPrintable(f.host.problems.join(QLatin1Char('\n'))));
}

// With the prompt declined, the batch never writes its log. The engine ends in Denied after
// failing to read it, and the fixture clock must show 13.5 to 14.5 s between the prompt and that
// point.
void EngineElevatedTest::declinedPromptFailsAboutFourteenSecondsLater() {
    EngineFixture f;
    f.host.elevation = ElevationAnswer::Decline;
    LogCapture log;
    QVERIFY(f.connect());
    QCOMPARE(f.engine->stage(), VpnStage::Denied);
    QVERIFY(log.contains(QStringLiteral("[WG] Could not read elevated bat log")));
    const qint64 afterPrompt = f.clock.elapsedMs() - f.host.lastPromptAt;
    QVERIFY2(afterPrompt >= 13500 && afterPrompt <= 14500, qPrintable(QString::number(afterPrompt)));
    // The pending configuration is removed even though the connect failed.
    QVERIFY(!f.host.exists(temp + QStringLiteral("\\wg_pending.conf")));
}

// With no TEMP variable, the engine uses C:\Temp, which is made here beforehand.
void EngineElevatedTest::withoutTempTheFilesGoToCTemp() {
    EngineFixture f;
    f.host.environmentVariables.remove(QStringLiteral("TEMP"));
    f.host.makePath(QStringLiteral("C:\\Temp"));
    QVERIFY(f.connect());
    QCOMPARE(f.engine->stage(), VpnStage::Connected);
    // The path sits inside a single-quoted PowerShell argument with doubled double quotes; /s
    // makes cmd strip only the outermost quote pair, leaving the path quoted.
    const QString elevated = QStringLiteral("Start-Process cmd -Verb RunAs -Wait -WindowStyle Hidden -ArgumentList "
                                            "'/s','/c','\"\"C:\\Temp\\wg_connect.bat\"\"'");
    QCOMPARE(
        f.countCommands({QStringLiteral("powershell"), QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"),
                         QStringLiteral("-WindowStyle"), QStringLiteral("Hidden"), QStringLiteral("-ExecutionPolicy"),
                         QStringLiteral("Bypass"), QStringLiteral("-Command"), elevated}),
        1);
    // Nothing written to C:\Temp is left behind after the connect.
    QVERIFY(f.host.listFiles(QStringLiteral("C:\\Temp")).isEmpty());
}

void EngineElevatedTest::anApostropheInTempIsQuotedForPowerShell() {
    EngineFixture f;
    // Shadows the namespace-level temp. An undoubled apostrophe would end the single-quoted
    // PowerShell argument, so success with exactly one prompt and no problems shows the path was
    // quoted.
    const QString temp = QStringLiteral("C:\\Users\\O'Brien\\AppData\\Local\\Temp");
    f.host.environmentVariables.insert(QStringLiteral("TEMP"), temp);
    f.host.makePath(temp);
    QVERIFY(f.connect());
    QCOMPARE(f.engine->stage(), VpnStage::Connected);
    QCOMPARE(f.host.elevationPrompts, 1);
    QVERIFY(f.host.problems.isEmpty());
}

void EngineElevatedTest::anyLegalFolderNameIsQuotedForCmd_data() {
    QTest::addColumn<QString>("appDir");
    QTest::addColumn<QString>("tempDir");
    // The first row holds a name that cmd would split at & into a separate mkdir command if it
    // were unquoted; the last row combines every character that cmd or PowerShell treats
    // specially.
    QTest::newRow("a command after an ampersand") << "C:\\Tools\\x&mkdir INJECTED&y"
                                                  << "C:\\Temp";
    QTest::newRow("an ordinary R&D folder") << "C:\\Tools\\R&D\\KorvaneVPN"
                                            << "C:\\Users\\R&D\\Temp";
    QTest::newRow("every character cmd or PowerShell reads") << "C:\\A b&c^d%e%!f$g`h'i(j)"
                                                             << "C:\\Users\\J&K%TEMP%$x`y'z^!\\Temp";
}

void EngineElevatedTest::anyLegalFolderNameIsQuotedForCmd() {
    QFETCH(QString, appDir);
    QFETCH(QString, tempDir);
    EngineFixture f;
    // WireGuard is installed under the odd application folder so that the same characters also
    // appear in wireguardExe. The service program is placed there so the SVCEXE block runs and its
    // quoting is exercised too.
    const QString wireguardDir = appDir + QStringLiteral("\\wireguard");
    f.host.installWireGuard(wireguardDir);
    QVERIFY(f.host.makePath(tempDir));
    QVERIFY(f.host.writeFile(appDir + QStringLiteral("\\korvanevpn_service.exe"), "MZ service"));
    ElevatedScriptPaths paths = scriptPaths(appDir);
    // These fields are overridden so that the pending file, the log and the batch all sit in the
    // odd temp folder.
    paths.pending = tempDir + QStringLiteral("\\wg_pending.conf");
    paths.log = tempDir + QStringLiteral("\\wg_elevated.log");
    paths.wireguardExe = wireguardDir + QStringLiteral("\\wireguard.exe");
    const QString batch = tempDir + QStringLiteral("\\wg_connect.bat");
    QVERIFY(f.host.writeFile(batch, ElevatedScript::build(paths).toUtf8()));
    QVERIFY(f.host.writeFile(paths.pending, kServerConfig.toUtf8()));

    auto setUp = startTask(f.host.runBatchElevated(batch));
    QVERIFY(f.drive(setUp) >= 0);
    const QString log = f.host.fileText(paths.log);
    QVERIFY2(log.contains(QLatin1String("installtunnelservice exit=0")), qPrintable(log));
    QVERIFY2(log.contains(QLatin1String("service_started")), qPrintable(log));
    QVERIFY(f.host.privilegedServiceInstalled);
    QVERIFY2(f.host.problems.isEmpty(), qPrintable(f.host.problems.join(QLatin1Char('\n'))));

    // The kill switch script written by echo lets exactly this wireguard.exe through.
    auto killSwitch = startTask(f.host.runBatchElevated(paths.ksOn));
    QVERIFY(f.drive(killSwitch) >= 0);
    // The simulated firewall stores the rule text with the program path unquoted, so the rule must
    // end with exactly this path.
    QVERIFY(f.host.firewallRules.value(QStringLiteral("KorvaneVPN_KillSwitch_AllowWGExe"))
                .endsWith(QStringLiteral("program=") + paths.wireguardExe));
    QVERIFY2(f.host.problems.isEmpty(), qPrintable(f.host.problems.join(QLatin1Char('\n'))));
}

// A junction at the data folder points at the system Tasks folder. The batch must remove it
// through its fsutil and rmdir steps and create a real folder before running icacls, or the
// ownership and ACL changes would land on the Tasks folder.
void EngineElevatedTest::aJunctionInPlaceOfTheDataFolderIsReplaced() {
    EngineFixture f;
    const QString target = QStringLiteral("C:\\Windows\\System32\\Tasks");
    // Snapshot taken before the junction exists, to prove afterward that the target's owner and
    // grants were left as they were.
    const SimAcl before = f.host.acl(target);
    f.host.makeJunction(dataDir, target);
    const ElevatedScriptPaths paths = scriptPaths(f.host.applicationDir());
    const QString batch = temp + QStringLiteral("\\wg_connect.bat");
    QVERIFY(f.host.writeFile(batch, ElevatedScript::build(paths).toUtf8()));
    QVERIFY(f.host.writeFile(paths.pending, kServerConfig.toUtf8()));

    auto probe = startTask(f.host.runBatchElevated(batch));
    QVERIFY(f.drive(probe) >= 0);

    QVERIFY(f.host.junctions.isEmpty());
    QCOMPARE(f.host.acl(target).owner, before.owner);
    QCOMPARE(f.host.acl(target).grants, before.grants);
    QCOMPARE(f.host.acl(dataDir).owner, QStringLiteral("S-1-5-32-544"));
    QVERIFY(f.host.isFile(paths.ksOn));
    QVERIFY2(f.host.problems.isEmpty(), qPrintable(f.host.problems.join(QLatin1Char('\n'))));
}

// Generates a main that runs the test object without creating a GUI application.
QTEST_GUILESS_MAIN(EngineElevatedTest)
#include "tst_engine_elevated.moc"
