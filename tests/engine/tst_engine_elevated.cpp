/*
 * Tests the elevated Windows batch script from ElevatedScript and the engine's elevated connect
 * path on EngineFixture's simulated host. The host records files, ACLs, scheduled tasks, tunnel
 * services, elevation prompts and commands. The script test writes the built text and a pending
 * config into the temp folder, runs the script elevated twice and checks machine state after each
 * run, so a repeat run must end in the same state. The engine tests check that only the first
 * connect prompts, that a declined prompt fails after a delay, and that files fall back to C:\Temp
 * when TEMP is unset.
 */
#include "engine_fixture.h"
#include "log_capture.h"

#include "service/wireguard/elevated_script.h"

#include <QTest>

namespace {
// The paths the script is built with and that the checks read back; temp holds the batch file, the
// pending config and the log.
const QString temp = QStringLiteral("C:\\Users\\alice\\AppData\\Local\\Temp");
const QString confDir = QStringLiteral("C:\\ProgramData\\WireGuard\\Configurations");
const QString dataDir = QStringLiteral("C:\\ProgramData\\KorvaneVPN");
const QString wireguardExe = QStringLiteral("C:\\Program Files\\WireGuard\\wireguard.exe");

// Both kill-switch scripts start by deleting every named rule with output discarded, so running
// either one again begins from no rules.
QStringList ruleDeletions() {
    QStringList lines;
    for (const char* rule :
         {"AllowVPN", "AllowLocal", "AllowDNS", "AllowDHCP", "AllowWG", "AllowWGExe", "AllowVPNCore"})
        lines << QStringLiteral("netsh advfirewall firewall delete rule name=KorvaneVPN_KillSwitch_") +
                     QLatin1String(rule) + QStringLiteral(" >nul 2>&1");
    return lines;
}

// After the deletions, the allow rules are added again, and then outbound traffic is blocked by
// default, so only those rules let traffic out.
QStringList expectedOnScript() {
    return QStringList{QStringLiteral("@echo off")} + ruleDeletions() +
           QStringList{
               QStringLiteral("netsh advfirewall firewall add rule name=KorvaneVPN_KillSwitch_AllowVPN dir=out "
                              "action=allow interface=any remoteip=10.0.0.0/8,172.16.0.0/12,192.168.0.0/16"),
               QStringLiteral("netsh advfirewall firewall add rule name=KorvaneVPN_KillSwitch_AllowLocal dir=out "
                              "action=allow remoteip=localsubnet"),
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

// The off script removes the same rules and sets outbound traffic back to allowed.
QStringList expectedOffScript() {
    return QStringList{QStringLiteral("@echo off")} + ruleDeletions() +
           QStringList{QStringLiteral("netsh advfirewall set allprofiles firewallpolicy blockinbound,allowoutbound")};
}

// Scripts use CRLF. A trailing CRLF leaves an empty last element, which is dropped so the lists
// compare line by line.
QStringList scriptLines(const QString& text) {
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
} // namespace

class EngineElevatedTest : public QObject {
    Q_OBJECT
private slots:
    void scriptSetsUpTheMachineAndRunsTwiceCleanly_data();
    void scriptSetsUpTheMachineAndRunsTwiceCleanly();
    void firstConnectPromptsOnceAndLaterStartsDoNot();
    void declinedPromptFailsAboutFourteenSecondsLater();
    void withoutTempTheFilesGoToCTemp();
};

// The parameter decides whether the privileged service program sits beside the client, which in
// turn decides whether that service gets installed.
void EngineElevatedTest::scriptSetsUpTheMachineAndRunsTwiceCleanly_data() {
    QTest::addColumn<bool>("serviceProgram");
    QTest::newRow("privileged service beside the client") << true;
    QTest::newRow("no privileged service") << false;
}

void EngineElevatedTest::scriptSetsUpTheMachineAndRunsTwiceCleanly() {
    QFETCH(bool, serviceProgram);
    EngineFixture f;
    if (serviceProgram)
        f.host.placePrivilegedServiceProgram();
    // Initialisation is positional, so the order must follow the members of ElevatedScriptPaths;
    // pending, log, ksOn and ksOff are read back below.
    const ElevatedScriptPaths paths{temp + QStringLiteral("\\wg_pending.conf"),
                                    temp + QStringLiteral("\\wg_elevated.log"),
                                    confDir,
                                    confDir + QStringLiteral("\\KorvaneVPN.conf"),
                                    wireguardExe,
                                    dataDir,
                                    dataDir + QStringLiteral("\\ks_on.cmd"),
                                    dataDir + QStringLiteral("\\ks_off.cmd"),
                                    f.host.applicationDir()};
    const QString script = ElevatedScript::build(paths);
    // The last line of the script closes a parenthesised block and is still terminated by CRLF.
    QVERIFY(script.endsWith(QStringLiteral(")\r\n")));
    QCOMPARE(script.count(QStringLiteral("\r\n")), 57); // 55 lines and the two that lock the data folder
    // The count of bare line feeds equals the CRLF count, so every line feed belongs to a CRLF
    // pair.
    QCOMPARE(script.count(QLatin1Char('\n')), 57);
    const QString batch = temp + QStringLiteral("\\wg_connect.bat");
    QVERIFY(f.host.writeFile(batch, script.toUtf8()));
    // The run starts with a server config already at the pending path.
    QVERIFY(f.host.writeFile(paths.pending, kServerConfig.toUtf8()));

    // Every check repeats after the second run, so the script must succeed when its services,
    // rules and tasks already exist.
    for (int run = 1; run <= 2; ++run) {
        auto probe = startTask(f.host.runBatchElevated(batch));
        // drive runs the fixture until the elevated batch finishes, and a negative result counts
        // as a failure.
        QVERIFY(f.drive(probe) >= 0);
        const QString log = f.host.fileText(paths.log);
        // The script writes the exit code of each step into its log, and the log is printed if a
        // check fails.
        QVERIFY2(log.contains(QLatin1String("installtunnelservice exit=0")), qPrintable(log));
        QVERIFY2(log.contains(QLatin1String("sc_sdset exit=0")) && log.contains(QLatin1String("icacls exit=0")),
                 qPrintable(log));
        QVERIFY2(f.host.problems.isEmpty(), qPrintable(f.host.problems.join(QLatin1Char('\n'))));

        const SimTunnelService tunnel = f.host.tunnels.value(QStringLiteral("KorvaneVPN"));
        QVERIFY(tunnel.running);
        // The tunnel service's security descriptor must equal this exact string after each run.
        QCOMPARE(tunnel.sddl, QStringLiteral("D:(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)"
                                             "(A;;CCLCSWRPWPDTLOCRRC;;;IU)"));
        QCOMPARE(f.host.acl(confDir).grants.value(QStringLiteral("S-1-5-4")), QStringLiteral("(OI)(CI)M"));
        QCOMPARE(scriptLines(f.host.fileText(paths.ksOn)), expectedOnScript());
        QCOMPARE(scriptLines(f.host.fileText(paths.ksOff)), expectedOffScript());
        // Each scheduled task runs its kill-switch script by its quoted path.
        QCOMPARE(f.host.scheduledTasks.value(QStringLiteral("KorvaneVPN_KillSwitchOn")),
                 QStringLiteral("\"%1\"").arg(paths.ksOn));
        QCOMPARE(f.host.scheduledTasks.value(QStringLiteral("KorvaneVPN_KillSwitchOff")),
                 QStringLiteral("\"%1\"").arg(paths.ksOff));
        for (const char* task : {"KorvaneVPN_KillSwitchOn", "KorvaneVPN_KillSwitchOff"})
            QCOMPARE(f.host.acl(QStringLiteral("C:\\Windows\\System32\\Tasks\\") + QLatin1String(task))
                         .grants.value(QStringLiteral("S-1-5-4")),
                     QStringLiteral("RX"));
        // The data folder and the on script both get this owner and exactly these three grants;
        // only the folder is checked for inheritance being off.
        for (const QString& path : {dataDir, paths.ksOn}) {
            const SimAcl restricted = f.host.acl(path);
            QCOMPARE(restricted.owner, QStringLiteral("S-1-5-32-544"));
            QVERIFY(path != dataDir || !restricted.inherits);
            QCOMPARE(restricted.grants,
                     (QMap<QString, QString>{{QStringLiteral("S-1-5-18"), QStringLiteral("(OI)(CI)F")},
                                             {QStringLiteral("S-1-5-32-544"), QStringLiteral("(OI)(CI)F")},
                                             {QStringLiteral("S-1-5-4"), QStringLiteral("(OI)(CI)RX")}}));
        }
        // Both the install flag and the service_started log entry follow the parameter on each
        // run.
        QCOMPARE(f.host.privilegedServiceInstalled, serviceProgram);
        QCOMPARE(log.contains(QLatin1String("service_started")), serviceProgram);
    }
}

void EngineElevatedTest::firstConnectPromptsOnceAndLaterStartsDoNot() {
    EngineFixture f;
    LogCapture log;
    QVERIFY(f.connect(kServerConfig, true));
    QCOMPARE(f.engine->stage(), QStringLiteral("connected"));
    // The first connect raises exactly one elevation prompt.
    QCOMPARE(f.host.elevationPrompts, 1);
    QVERIFY(log.contains(QStringLiteral("[WG] Using elevated connect (UAC)...")));
    QVERIFY(!log.matching(QStringLiteral("[WG] Elevated bat log:")).isEmpty());
    QVERIFY(f.host.outboundBlocked()); // armed through the tasks the script just registered
    // After connecting, the batch file, the pending config and the log have all been removed from
    // temp.
    for (const QString& leftover :
         {QStringLiteral("wg_connect.bat"), QStringLiteral("wg_pending.conf"), QStringLiteral("wg_elevated.log")})
        QVERIFY(!f.host.exists(temp + QLatin1Char('\\') + leftover));

    QVERIFY(f.stop());
    QVERIFY(!f.host.outboundBlocked());
    // A connect to a different server after stop raises no further prompt, so the count stays at
    // 1.
    QVERIFY(f.connect(kOtherServerConfig, true));
    QCOMPARE(f.engine->stage(), QStringLiteral("connected"));
    QCOMPARE(f.host.elevationPrompts, 1);
    QVERIFY2(f.host.problems.isEmpty(), qPrintable(f.host.problems.join(QLatin1Char('\n'))));
}

void EngineElevatedTest::declinedPromptFailsAboutFourteenSecondsLater() {
    EngineFixture f;
    // The simulated host declines the elevation prompt.
    f.host.elevation = ElevationAnswer::Decline;
    LogCapture log;
    QVERIFY(f.connect());
    QCOMPARE(f.engine->stage(), QStringLiteral("denied"));
    QVERIFY(log.contains(QStringLiteral("[WG] Could not read elevated bat log")));
    // This is measured on the fixture clock from the prompt to the point where the connect gave
    // up, and must be 14 s within half a second.
    const qint64 afterPrompt = f.clock.elapsedMs() - f.host.lastPromptAt;
    QVERIFY2(afterPrompt >= 13500 && afterPrompt <= 14500, qPrintable(QString::number(afterPrompt)));
    // The pending config is removed even though elevation failed.
    QVERIFY(!f.host.exists(temp + QStringLiteral("\\wg_pending.conf")));
}

void EngineElevatedTest::withoutTempTheFilesGoToCTemp() {
    EngineFixture f;
    // With TEMP removed and C:\Temp created, the engine must put its files in C:\Temp.
    f.host.environmentVariables.remove(QStringLiteral("TEMP"));
    f.host.makePath(QStringLiteral("C:\\Temp"));
    QVERIFY(f.connect());
    QCOMPARE(f.engine->stage(), QStringLiteral("connected"));
    // The exact PowerShell command that starts the batch elevated, hidden and waited on; it must
    // be issued once, with the C:\Temp path.
    const QString elevated = QStringLiteral("Start-Process cmd -Verb RunAs -Wait -WindowStyle Hidden -ArgumentList "
                                            "'/c','\"C:\\Temp\\wg_connect.bat\"'");
    QCOMPARE(
        f.countCommands({QStringLiteral("powershell"), QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"),
                         QStringLiteral("-WindowStyle"), QStringLiteral("Hidden"), QStringLiteral("-ExecutionPolicy"),
                         QStringLiteral("Bypass"), QStringLiteral("-Command"), elevated}),
        1);
    // Nothing is left in C:\Temp after the connect.
    QVERIFY(f.host.listFiles(QStringLiteral("C:\\Temp")).isEmpty());
}

QTEST_GUILESS_MAIN(EngineElevatedTest)
#include "tst_engine_elevated.moc"
