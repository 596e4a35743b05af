/*
 * Drives the Windows WireGuard engine through an EngineFixture on a simulated host and checks
 * which rung of its start ladder brings the tunnel up: a fast switch of an already running
 * service, a user-level start of an installed service, an install through the privileged service's
 * pipe, or the elevation prompt. Each test first arranges the host: installed tunnels, scripted or
 * hanging process answers, denied writes, pipe replies and elevation answers. It then calls
 * f.connect, or starts and drives a task by hand, and reads back the published stages, captured
 * log lines, commands run, pipe commands and prompt count.
 */
#include "engine_fixture.h"
#include "log_capture.h"

#include "build_settings.h"
#include "service/vpn_stage.h"

#include <QTest>

namespace {
// Service name used in the expected net start and net stop argument lists below.
const QString tunnelService = QStringLiteral("WireGuardTunnel$KorvaneVPN");
// Path the engine is expected to write the configuration to and to name in the pipe's install
// command; fileText reads it back after a switch.
const QString confFile = QStringLiteral("C:\\ProgramData\\WireGuard\\Configurations\\KorvaneVPN.conf");
const QStringList netStart{QStringLiteral("net"), QStringLiteral("start"), tunnelService};
const QStringList netStop{QStringLiteral("net"), QStringLiteral("stop"), tunnelService};
// Stages a start from nothing publishes, in order; a fast switch publishes only connecting and
// connected, so comparing against this list tells the two paths apart.
const QStringList freshStages{QStringLiteral("prepare"), QStringLiteral("connecting"), QStringLiteral("authenticating"),
                              QStringLiteral("connected")};
} // namespace

class EngineLadderTest : public QObject {
    Q_OBJECT
private slots:
    void adapterAlreadyUpIsTakenOverByFastSwitch();
    void installedServiceIsStartedAsTheUser();
    void privilegedServiceInstallsTheTunnelThroughThePipe();
    void fastSwitchBetweenServers();
    void failedFastSwitchStopsAndStartsFresh();
    void aSwitchWhoseStopFailedStartsFresh();
    void scQueryFailingWithServiceNameCountsAsExisting();
    void unwritableConfigStartsWithTheOldFile();
    void hangingCommandTimesOutAndTheStartGoesOn();
    void secondStartOfTheSameServerChangesNothing();
    void switchToEmptyConfigTakesTheTunnelDownAndDenies();
    void stopHoldsOrLiftsTheStage();
    void unusablePipeRepliesCountAsNone_data();
    void unusablePipeRepliesCountAsNone();
    void wireGuardInstallation_data();
    void wireGuardInstallation();
    void toolThatCannotStartIsLoggedAndPassedBy_data();
    void toolThatCannotStartIsLoggedAndPassedBy();
    void noConfigurationTextInAnyLogLine();
};

// A tunnel service left running with the first server is reused: connecting to the other server
// takes the fast switch, so no prepare or authenticating stage is published and no prompt is
// raised.
void EngineLadderTest::adapterAlreadyUpIsTakenOverByFastSwitch() {
    EngineFixture f;
    f.host.installTunnelService(kServerConfig, true); // left up by an earlier run
    QVERIFY(f.connect(kOtherServerConfig));
    QCOMPARE(f.engine->stage(), VpnStage::Connected);
    QCOMPARE(f.stages, (QStringList{QStringLiteral("connecting"), QStringLiteral("connected")}));
    QVERIFY(f.host.tunnels.value(QStringLiteral("KorvaneVPN")).activeConfig.contains(QLatin1String("198.51.100.7")));
    QCOMPARE(f.host.elevationPrompts, 0);
}

// The service is installed but stopped, so the user-level rung is enough: exactly one net start,
// no pipe command and no prompt.
void EngineLadderTest::installedServiceIsStartedAsTheUser() {
    EngineFixture f;
    f.host.installTunnelService(kOtherServerConfig, false);
    LogCapture log;
    QVERIFY(f.connect());
    QCOMPARE(f.stages, freshStages);
    QVERIFY(log.contains(QStringLiteral("[WG] Service exists, trying non-admin start...")));
    QCOMPARE(f.countCommands(netStart), 1);
    // The service was installed with the other server's configuration, so finding the address of
    // the default configuration shows the engine rewrote the file before starting it.
    QVERIFY(f.host.tunnels.value(QStringLiteral("KorvaneVPN")).activeConfig.contains(QLatin1String("203.0.113.5")));
    QVERIFY(f.host.pipeCommands.isEmpty());
    QCOMPARE(f.host.elevationPrompts, 0);
}

// With no tunnel service but the privileged service running, the tunnel is installed through its
// pipe: first the install command naming wireguard.exe, the configuration file, the tunnel name
// and a security descriptor, then a grant on the configuration directory.
void EngineLadderTest::privilegedServiceInstallsTheTunnelThroughThePipe() {
    EngineFixture f;
    f.host.startPrivilegedService();
    LogCapture log;
    QVERIFY(f.connect());
    QCOMPARE(f.stages, freshStages);
    // QList::value returns an empty string past the end, so these comparisons also fail cleanly
    // when fewer than two pipe commands were sent.
    QCOMPARE(
        f.host.pipeCommands.value(0),
        QStringLiteral("WG_INSTALL_TUNNEL|C:\\Program Files\\WireGuard\\wireguard.exe|%1|KorvaneVPN|"
                       "D:(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)(A;;CCLCSWRPWPDTLOCRRC;;;IU)")
            .arg(confFile));
    QCOMPARE(f.host.pipeCommands.value(1),
             QStringLiteral("WG_GRANT_CONFIG_DIR|C:\\ProgramData\\WireGuard\\Configurations"));
    QVERIFY(log.contains(QStringLiteral("[WG] Tunnel installed via service pipe")));
    QVERIFY(f.host.tunnelRunning());
    QCOMPARE(f.host.elevationPrompts, 0);
}

// The first connect brings the tunnel up; stages are then cleared so only the switch's stages are
// compared.
void EngineLadderTest::fastSwitchBetweenServers() {
    EngineFixture f;
    f.host.installTunnelService(kServerConfig, false);
    QVERIFY(f.connect());
    f.stages.clear();
    LogCapture log;
    QVERIFY(f.connect(kOtherServerConfig));
    QCOMPARE(f.stages, (QStringList{QStringLiteral("connecting"), QStringLiteral("connected")}));
    QVERIFY(log.contains(QStringLiteral("[WG] Fast server switch successful!")));
    // The switch rewrites the configuration file, and the stored text is the trimmed
    // configuration.
    QCOMPARE(f.host.fileText(confFile), kOtherServerConfig.trimmed());
    QVERIFY(f.host.tunnels.value(QStringLiteral("KorvaneVPN")).activeConfig.contains(QLatin1String("198.51.100.7")));
}

void EngineLadderTest::failedFastSwitchStopsAndStartsFresh() {
    EngineFixture f;
    f.host.installTunnelService(kServerConfig, false);
    QVERIFY(f.connect());
    f.stages.clear();
    // The service refuses to come back during the switch, then starts again normally.
    f.host.answer(QStringLiteral("net"), {QStringLiteral("start")},
                  ProcessResult{2, QString(), QStringLiteral("busy")});
    // Started by hand rather than through f.connect, so the clock can be moved 3000 ms and the
    // stages read while the task still runs; drive then runs it to the end, and the tests treat a
    // negative result as failure.
    auto probe = startTask(f.engine->startVpn(VpnConfig{kOtherServerConfig}, false));
    f.clock.advance(Millis(3000));
    QCOMPARE(f.stages.value(0), QStringLiteral("connecting"));
    // The failed switch publishes disconnected before the fresh start begins, which is why the
    // fresh stages are compared from index 2.
    QCOMPARE(f.stages.value(1), QStringLiteral("disconnected"));
    QVERIFY(f.drive(probe) >= 0);
    // The fresh start finds the user start refused too and sets the tunnel up again behind the prompt.
    QCOMPARE(f.stages.mid(2), freshStages);
    // Exactly one prompt: the user start keeps failing, so the fresh start reaches the elevation
    // rung.
    QCOMPARE(f.host.elevationPrompts, 1);
    QVERIFY(f.host.tunnels.value(QStringLiteral("KorvaneVPN")).activeConfig.contains(QLatin1String("198.51.100.7")));
}

// A refused stop during a switch must not be read as success; the switch is abandoned with a
// disconnected stage and a fresh start follows, here without any prompt.
void EngineLadderTest::aSwitchWhoseStopFailedStartsFresh() {
    EngineFixture f;
    f.host.installTunnelService(kServerConfig, false);
    QVERIFY(f.connect());
    f.stages.clear();
    // The switch's stop is refused, so the service still runs the old server and "net start" would answer
    // "already been started" about that old tunnel.
    f.host.answer(
        QStringLiteral("net"), {QStringLiteral("stop")},
        ProcessResult{2, QString(), QStringLiteral("System error 5 has occurred.\r\n\r\nAccess is denied.\r\n")}, 1);
    LogCapture log;
    QVERIFY(f.connect(kOtherServerConfig));
    QVERIFY(log.contains(QStringLiteral("[WG] Fast switch: service did not stop")));
    QVERIFY(!log.contains(QStringLiteral("[WG] Fast server switch successful!")));
    QCOMPARE(f.stages, (QStringList{QStringLiteral("connecting"), QStringLiteral("disconnected")} + freshStages));
    QVERIFY(f.host.tunnels.value(QStringLiteral("KorvaneVPN")).activeConfig.contains(QLatin1String("198.51.100.7")));
    QCOMPARE(f.host.elevationPrompts, 0);
}

// sc query exits with code 1, yet its output names the service; the engine still treats the
// service as installed and takes the user start path.
void EngineLadderTest::scQueryFailingWithServiceNameCountsAsExisting() {
    EngineFixture f;
    f.host.installTunnelService(kServerConfig, false);
    f.host.answer(QStringLiteral("sc"), {QStringLiteral("query")},
                  ProcessResult{1, QStringLiteral("SERVICE_NAME: WireGuardTunnel$KorvaneVPN\r\n"), QString()});
    LogCapture log;
    QVERIFY(f.connect());
    QVERIFY(log.contains(QStringLiteral("[WG] Service exists, trying non-admin start...")));
    QCOMPARE(f.engine->stage(), VpnStage::Connected);
}

// The configuration file cannot be written as the user, so the engine logs that once and starts
// the service with the file already there, which holds the other server's address.
void EngineLadderTest::unwritableConfigStartsWithTheOldFile() {
    EngineFixture f;
    f.host.installTunnelService(kOtherServerConfig, false);
    f.host.denyUserWrite(confFile);
    LogCapture log;
    QVERIFY(f.connect());
    QCOMPARE(f.engine->stage(), VpnStage::Connected);
    // matching returns the lines that carry this prefix; exactly one is expected.
    QCOMPARE(log.matching(QStringLiteral("[WG] Cannot write config (non-admin, using existing): ")).size(), 1);
    QVERIFY(f.host.tunnels.value(QStringLiteral("KorvaneVPN")).activeConfig.contains(QLatin1String("198.51.100.7")));
}

// Every sc command hangs; at 4900 ms, just short of the 5 s limit, the start is still waiting in
// the authenticating stage with no tunnel running.
void EngineLadderTest::hangingCommandTimesOutAndTheStartGoesOn() {
    EngineFixture f;
    f.host.installTunnelService(kServerConfig, false);
    f.host.hang(QStringLiteral("sc"));
    auto probe = startTask(f.engine->startVpn(VpnConfig{kServerConfig}, false));
    f.clock.advance(Millis(4900));
    QVERIFY(!f.host.tunnelRunning());
    QCOMPARE(f.engine->stage(), VpnStage::Authenticating);
    // took is the time drive needed to finish the task; only its sign is checked.
    const qint64 took = f.drive(probe);
    QVERIFY(took >= 0);
    // After the 5 s limit the service counts as absent; the pipe fails and the prompt sets the machine up.
    QCOMPARE(f.engine->stage(), VpnStage::Connected);
    QCOMPARE(f.host.elevationPrompts, 1);
}

// sc hangs so the first start stays busy; a second start for the same server must return at once,
// without changing the stage or running a command.
void EngineLadderTest::secondStartOfTheSameServerChangesNothing() {
    EngineFixture f;
    f.host.hang(QStringLiteral("sc"));
    auto first = startTask(f.engine->startVpn(VpnConfig{kServerConfig}, false));
    ManualClock::settle();
    QVERIFY(f.engine->isBusy());
    const VpnStage stage = f.engine->stage();
    const qsizetype commands = f.host.commandLog.size();
    auto second = startTask(f.engine->startVpn(VpnConfig{kServerConfig}, false));
    QVERIFY(second.done());
    QCOMPARE(f.engine->stage(), stage);
    QCOMPARE(f.host.commandLog.size(), commands);
    QVERIFY(f.drive(first) >= 0);
    QVERIFY(!f.engine->isBusy());
    // Only the first start published prepare.
    QCOMPARE(f.stages.count(QStringLiteral("prepare")), 1);
}

// Connecting with an empty configuration tears the running tunnel down and ends in denied instead
// of switching.
void EngineLadderTest::switchToEmptyConfigTakesTheTunnelDownAndDenies() {
    EngineFixture f;
    f.host.installTunnelService(kServerConfig, false);
    QVERIFY(f.connect());
    f.stages.clear();
    QVERIFY(f.connect(QString()));
    QCOMPARE(f.stages, (QStringList{QStringLiteral("connecting"), QStringLiteral("disconnected"),
                                    QStringLiteral("prepare"), QStringLiteral("denied")}));
    QVERIFY(!f.host.tunnelRunning());
}

// stop(true) leaves the kill switch stage, with the tunnel stopped but still installed;
// stop(false) ends in disconnected, and the two stops together account for two ipconfig /flushdns
// runs.
void EngineLadderTest::stopHoldsOrLiftsTheStage() {
    EngineFixture f;
    f.host.installTunnelService(kServerConfig, false);
    QVERIFY(f.connect());
    QVERIFY(f.stop(true));
    QCOMPARE(f.engine->stage(), VpnStage::KillSwitchActive);
    QVERIFY(!f.engine->isVpnConnected());
    QVERIFY(!f.host.tunnelRunning());
    QVERIFY(f.host.tunnels.contains(QStringLiteral("KorvaneVPN"))); // stopped, still installed
    QVERIFY(f.connect());
    QVERIFY(f.stop(false));
    QCOMPARE(f.engine->stage(), VpnStage::Disconnected);
    QCOMPARE(f.countCommands({QStringLiteral("ipconfig"), QStringLiteral("/flushdns")}), 2);
}

// Pipe replies that are errors or empty; each must be handled as if no pipe answered.
void EngineLadderTest::unusablePipeRepliesCountAsNone_data() {
    QTest::addColumn<QString>("output");
    QTest::newRow("pipe error") << QStringLiteral("PIPE_ERROR: busy");
    QTest::newRow("service error") << QStringLiteral("ERROR: refused");
    QTest::newRow("empty") << QString();
}

// The prompt is declined, so after an unusable pipe reply no rung is left: the start ends denied
// and logs one pipe connect failure.
void EngineLadderTest::unusablePipeRepliesCountAsNone() {
    QFETCH(QString, output);
    EngineFixture f;
    f.host.pipeOutputOverride = output;
    f.host.elevation = ElevationAnswer::Decline;
    LogCapture log;
    QVERIFY(f.connect());
    QCOMPARE(log.count(QStringLiteral("[WG] Service pipe connect failed: null")), 1);
    QCOMPARE(f.engine->stage(), VpnStage::Denied);
}

// Rows vary whether the installer is offered at the download URL, who signed it and how the prompt
// is answered; only an offered installer from the expected publisher with an accepted prompt
// connects.
void EngineLadderTest::wireGuardInstallation_data() {
    QTest::addColumn<QString>("signer");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<int>("answer");
    QTest::addColumn<VpnStage>("stage");
    const QString publisher = QString::fromUtf8(BuildSettings::wireGuardPublisher);
    const int accept = static_cast<int>(ElevationAnswer::Accept);
    QTest::newRow("installed") << publisher << true << accept << VpnStage::Connected;
    QTest::newRow("download missing") << publisher << false << accept << VpnStage::Denied;
    QTest::newRow("prompt declined") << publisher << true << static_cast<int>(ElevationAnswer::Decline)
                                     << VpnStage::Denied;
    QTest::newRow("other signer") << QStringLiteral("Someone Else") << true << accept << VpnStage::Denied;
    QTest::newRow("unsigned") << QString() << true << accept << VpnStage::Denied;
}

void EngineLadderTest::wireGuardInstallation() {
    QFETCH(QString, signer);
    QFETCH(bool, offered);
    QFETCH(int, answer);
    QFETCH(VpnStage, stage);
    EngineFixture f;
    const QString wgDir = SimulatedWindowsHost::wireGuardDir();
    // Removing wg.exe makes WireGuard count as not installed, which forces the download path even
    // though the privileged service runs.
    f.host.removeFile(wgDir + QStringLiteral("\\wg.exe")); // wireguard.exe alone is not an installation
    f.host.startPrivilegedService();
    const QString url = QString::fromUtf8(BuildSettings::wireGuardDownloadHost) +
                        QStringLiteral("/windows-client/wireguard-installer.exe");
    if (offered)
        f.host.offerInstaller(url, signer);
    f.host.elevation = static_cast<ElevationAnswer>(answer);
    QVERIFY(f.connect());
    QCOMPARE(f.engine->stage(), stage);
    // Where the downloaded installer lands in the simulated user's temp folder; it must be gone
    // afterwards in every row.
    const QString installer = QStringLiteral("C:\\Users\\alice\\AppData\\Local\\Temp\\wireguard-installer.exe");
    QVERIFY(!f.host.exists(installer));
    // A prompt is expected only when an installer from the expected publisher was offered, so the
    // declined row still counts one prompt, while missing, foreign or unsigned installers count
    // none.
    const int prompts = offered && (signer == QString::fromUtf8(BuildSettings::wireGuardPublisher)) ? 1 : 0;
    QCOMPARE(f.host.elevationPrompts, prompts);
    // problems collects complaints from the simulated host, and they are printed if any occurred.
    QVERIFY2(f.host.problems.isEmpty(), qPrintable(f.host.problems.join(QLatin1Char('\n'))));
}

// Each row makes one tool fail to launch (exit -1 with a file-not-found reason) and lists the log
// prefixes that must carry that reason; every row still ends connected.
void EngineLadderTest::toolThatCannotStartIsLoggedAndPassedBy_data() {
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<VpnStage>("stage");
    QTest::newRow("net start") << QStringList{QStringLiteral("net"), QStringLiteral("start")}
                               << QStringList{QStringLiteral("[WG] Fast switch: start failed: "),
                                              QStringLiteral("[WG] net start error: ")}
                               << VpnStage::Connected; // behind the prompt, which runs no net
    QTest::newRow("net stop") << QStringList{QStringLiteral("net"), QStringLiteral("stop")}
                              << QStringList{QStringLiteral("[WG] net stop error: ")} << VpnStage::Connected;
    QTest::newRow("schtasks /Run") << QStringList{QStringLiteral("schtasks"), QStringLiteral("/Run")}
                                   << QStringList{QStringLiteral("[WG] schtasks run error: ")} << VpnStage::Connected;
}

void EngineLadderTest::toolThatCannotStartIsLoggedAndPassedBy() {
    QFETCH(QStringList, command);
    QFETCH(QStringList, logged);
    QFETCH(VpnStage, stage);
    EngineFixture f;
    // The first connect runs normally; the tool is made to fail only afterwards, so the failure
    // hits the switch to the other server with the kill switch on, and the stop after it.
    f.setUpMachine(false);
    QVERIFY(f.connect());
    const QString reason = QStringLiteral("The system cannot find the file specified.");
    f.host.answer(command.at(0), command.mid(1), ProcessResult{-1, QString(), reason});
    LogCapture log;
    QVERIFY(f.connect(kOtherServerConfig, true));
    QCOMPARE(f.engine->stage(), stage);
    QVERIFY(f.stop());
    for (const QString& line : logged)
        QVERIFY2(log.contains(line + reason), qPrintable(log.lines().join(QLatin1Char('\n'))));
    QVERIFY2(f.host.problems.isEmpty(), qPrintable(f.host.problems.join(QLatin1Char('\n'))));
}

// Two connects with the kill switch on and a stop, with the privileged service program in place,
// must log more than 20 lines, and none of them may contain any of the three strings checked
// below.
void EngineLadderTest::noConfigurationTextInAnyLogLine() {
    EngineFixture f;
    f.host.placePrivilegedServiceProgram();
    LogCapture log;
    QVERIFY(f.connect(kServerConfig, true));
    QVERIFY(f.connect(kOtherServerConfig, true));
    QVERIFY(f.stop());
    QCOMPARE(f.engine->stage(), VpnStage::Disconnected);
    // Requiring more than 20 lines keeps the check from passing on an almost empty log.
    QVERIFY(log.lines().size() > 20);
    for (const QString& line : log.lines()) {
        QVERIFY2(!line.contains(QLatin1String("c2VjcmV0LXByaXZhdGUta2V5LXZhbHVl")), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1String("PrivateKey")), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1String("203.0.113.5")), qPrintable(line));
    }
}

// Runs the tests without a GUI application; the .moc include supplies the meta-object code for the
// Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(EngineLadderTest)
#include "tst_engine_ladder.moc"
