/*
 * Drives the engine through EngineFixture to check how the kill switch is armed and released, how
 * a tunnel stopped from outside is noticed, the once-a-second status stream and its text
 * formatting, and the watchdog process started with a connect. routes prepares the machine in four
 * ways so that each leaves exactly one way to set the block, then checks the log line, prompt
 * count, firewall rules and stored preference. Time moves only through f.clock.advance, so timers
 * such as the status tick and the drop check fire at the exact steps the tests take.
 */
#include "engine_fixture.h"

#include "service/wireguard/powershell_scripts.h"
#include "log_capture.h"

#include "storage/pref_keys.h"
#include "model/traffic_text.h"

#include <QTest>

namespace {
// Passed through the data table as int and cast back in routes.
enum class Route { Service, Tasks, DirectScript, None };
}

class EngineKillSwitchTest : public QObject {
    Q_OBJECT
private slots:
    void routes_data();
    void routes();
    void holdingThroughAStopAndReleasingIt();
    void droppedTunnelIsNoticed_data();
    void droppedTunnelIsNoticed();
    void statusIsPublishedEachSecondWhileConnected();
    void byteCountTexts_data();
    void byteCountTexts();
    void watchdogStopsTheTunnelWhenTheClientEnds();
};

// Six rows cover the three arming routes with and without the local network allowance, plus one
// row with nothing set up. Only the direct script costs a prompt.
void EngineKillSwitchTest::routes_data() {
    QTest::addColumn<int>("route");
    QTest::addColumn<bool>("allowLocalNetwork");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<int>("prompts");
    for (const bool lan : {false, true}) {
        const char* suffix = lan ? ", local network allowed" : "";
        const QString on = lan ? QStringLiteral("ON (local network allowed)") : QStringLiteral("ON");
        QTest::addRow("service%s", suffix)
            << int(Route::Service) << lan << QStringLiteral("[WG] Kill switch %1 via service").arg(on) << 0;
        QTest::addRow("tasks%s", suffix) << int(Route::Tasks) << lan
                                         << QStringLiteral("[WG] Kill switch %1 via schtask").arg(on) << 0;
        QTest::addRow("direct script%s", suffix)
            << int(Route::DirectScript) << lan << QStringLiteral("[WG] Kill switch %1 via direct script").arg(on) << 1;
    }
    QTest::newRow("none") << int(Route::None) << false
                          << QStringLiteral("[WG] Kill switch: no path available (connect once to set up)") << 0;
}

void EngineKillSwitchTest::routes() {
    QFETCH(int, route);
    QFETCH(bool, allowLocalNetwork);
    QFETCH(QString, logged);
    QFETCH(int, prompts);
    EngineFixture f;
    f.preferences.write(PrefKey::allowLocalNetwork, allowLocalNetwork);
    const auto chosen = static_cast<Route>(route);
    // The Service row sets up with true, the None row only installs the tunnel service, and the
    // rest set up with false. The DirectScript row then clears the scheduled tasks, so neither the
    // service nor the tasks remain for the engine to use.
    if (chosen == Route::Service)
        f.setUpMachine(true);
    else if (chosen == Route::None)
        f.host.installTunnelService(kServerConfig, false);
    else
        f.setUpMachine(false);
    if (chosen == Route::DirectScript)
        f.host.scheduledTasks.clear();
    LogCapture log;
    const bool armed = chosen != Route::None;
    QVERIFY(f.connect(kServerConfig, true));
    // No way to set the block: the tunnel does not stay up unprotected, and the connect fails closed.
    QCOMPARE(f.engine->stage(), armed ? VpnStage::Connected : VpnStage::Denied);
    QCOMPARE(f.host.tunnelRunning(), armed);
    QVERIFY2(log.contains(logged), qPrintable(log.matching(QStringLiteral("Kill switch")).join(QLatin1Char('\n'))));
    QCOMPARE(f.host.elevationPrompts, prompts);
    QCOMPARE(f.host.outboundBlocked(), armed);
    // Off by default, nothing of the local network passes the block; with the allowance its ranges do.
    const QString lanRule = QStringLiteral("KorvaneVPN_KillSwitch_AllowLAN");
    // Four rules without the allowance (DNS, DHCP, WG, WGExe), six with AllowLAN and AllowLocal
    // added, and none when nothing armed the block.
    QCOMPARE(f.host.killSwitchRuleNames().size(), !armed ? 0 : allowLocalNetwork ? 6 : 4);
    QCOMPARE(f.host.firewallRules.contains(lanRule), armed && allowLocalNetwork);
    // The range contents are checked on every route except the service route.
    if (armed && allowLocalNetwork && chosen != Route::Service) {
        for (const char* range :
             {"10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16", "169.254.0.0/16", "fe80::/10", "fc00::/7"})
            QVERIFY2(f.host.firewallRules.value(lanRule).contains(QLatin1String(range)), range);
    }
    // No rule may mention a 192.168. range unless the local network is allowed.
    for (const QString& rule : f.host.firewallRules)
        QVERIFY2(allowLocalNetwork || !rule.contains(QLatin1String("192.168.")), qPrintable(rule));
    // An absent killSwitchArmed preference counts as false.
    QCOMPARE(f.preferences.boolValue(PrefKey::killSwitchArmed).value_or(false), armed);
    QVERIFY2(f.host.problems.isEmpty(), qPrintable(f.host.problems.join(QLatin1Char('\n'))));
}

// stop(true) leaves the block up with the tunnel down (stage KillSwitchActive). Only
// updateKillSwitch(false) then removes the rules and writes false to both stored flags.
void EngineKillSwitchTest::holdingThroughAStopAndReleasingIt() {
    EngineFixture f;
    f.setUpMachine(false);
    QVERIFY(f.connect(kServerConfig, true));
    QVERIFY(f.stop(true));
    QCOMPARE(f.engine->stage(), VpnStage::KillSwitchActive);
    QVERIFY(f.host.outboundBlocked());
    QVERIFY(!f.host.tunnelRunning());
    auto blocking = startTask(f.engine->isKillSwitchBlocking());
    QVERIFY(f.drive(blocking) >= 0);
    QCOMPARE(blocking.value(), std::optional<bool>(true));

    auto off = startTask(f.engine->updateKillSwitch(false));
    QVERIFY(f.drive(off) >= 0);
    QCOMPARE(f.engine->stage(), VpnStage::Disconnected);
    QVERIFY(!f.host.outboundBlocked());
    QVERIFY(f.host.killSwitchRuleNames().isEmpty());
    QCOMPARE(f.preferences.boolValue(PrefKey::killSwitchArmed), std::optional<bool>(false));
    QCOMPARE(f.preferences.boolValue(PrefKey::killSwitchBlocking), std::optional<bool>(false));
}

void EngineKillSwitchTest::droppedTunnelIsNoticed_data() {
    QTest::addColumn<bool>("killSwitch");
    QTest::addColumn<VpnStage>("stage");
    QTest::newRow("kill switch on") << true << VpnStage::KillSwitchActive;
    QTest::newRow("kill switch off") << false << VpnStage::Disconnected;
}

void EngineKillSwitchTest::droppedTunnelIsNoticed() {
    QFETCH(bool, killSwitch);
    QFETCH(VpnStage, stage);
    EngineFixture f;
    f.setUpMachine(false);
    QVERIFY(f.connect(kServerConfig, killSwitch));
    LogCapture log;
    // The tunnel is stopped behind the engine's back. Within 5 s the engine logs the drop, and the
    // next 20 s let its own stop finish, ending blocked or not depending on the kill switch.
    f.host.stopTunnelOutside();
    f.clock.advance(Millis(5000));
    QVERIFY(log.contains(QStringLiteral("[WG] Connection dropped (killSwitch=%1)")
                             .arg(killSwitch ? QStringLiteral("true") : QStringLiteral("false"))));
    f.clock.advance(Millis(20000)); // the stop itself runs its tools
    QCOMPARE(f.engine->stage(), stage);
    QCOMPARE(f.host.outboundBlocked(), killSwitch);
}

void EngineKillSwitchTest::statusIsPublishedEachSecondWhileConnected() {
    EngineFixture f;
    f.host.installTunnelService(kServerConfig, false);
    auto statuses = f.engine->vpnStatusSnapshot();
    QList<VpnStatus> received;
    QObject::connect(statuses.get(), &StatusSubscription::status, statuses.get(),
                     [&received](const VpnStatus& status) { received << status; });
    QVERIFY(f.connect());
    // Nothing arrives at 999 ms; the first status comes at exactly 1000 ms and already carries the
    // traffic set just before it.
    f.clock.advance(Millis(999));
    QVERIFY(received.isEmpty());
    f.host.tunnelTraffic = {2048, 1048576};
    f.clock.advance(Millis(1));
    QCOMPARE(received.size(), 1);
    QCOMPARE(TrafficText::duration(received.at(0).durationMs), QStringLiteral("00:00:01"));
    QCOMPARE(TrafficText::duration((100 * 3600 + 5) * 1000LL), QStringLiteral("100:00:05")); // hours never wrap
    f.clock.advance(Millis(1000));
    QCOMPARE(received.size(), 2);
    // 2048 bytes read as 2.0KB and 1048576 as 1.0MB; last_packet_receive stays empty.
    QCOMPARE(received.at(1).toJson(),
             QByteArray(R"({"duration":"00:00:02","last_packet_receive":"","byte_in":"2.0KB","byte_out":"1.0MB"})"));
    QVERIFY(f.stop());
    // No further status arrives after the stop, even after 5 s more.
    const qsizetype afterStop = received.size();
    f.clock.advance(Millis(5000));
    QCOMPARE(received.size(), afterStop);
}

void EngineKillSwitchTest::byteCountTexts_data() {
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("shown");
    // Below 1024 the count is shown as whole bytes, KB and MB get one decimal, GB gets two, and
    // zero is "0B".
    QTest::newRow("bytes") << qint64(1023) << "1023B";
    QTest::newRow("kilobytes") << qint64(1024) << "1.0KB";
    QTest::newRow("megabytes") << qint64(1048576) << "1.0MB";
    QTest::newRow("gigabytes") << qint64(1073741824) << "1.00GB";
    QTest::newRow("none") << qint64(0) << "0B";
}

void EngineKillSwitchTest::byteCountTexts() {
    QFETCH(qint64, count);
    QFETCH(QString, shown);
    QCOMPARE(TrafficText::bytes(count), shown);
}

void EngineKillSwitchTest::watchdogStopsTheTunnelWhenTheClientEnds() {
    EngineFixture f;
    f.setUpMachine(false);
    QVERIFY(f.connect(kServerConfig, true));
    // Must equal, argument for argument, one command the host ran, with the script built by
    // PowerShellScripts::watchdog from the same values.
    const QStringList watchdog{QStringLiteral("powershell"),
                               QStringLiteral("-NoProfile"),
                               QStringLiteral("-NonInteractive"),
                               QStringLiteral("-WindowStyle"),
                               QStringLiteral("Hidden"),
                               QStringLiteral("-ExecutionPolicy"),
                               QStringLiteral("Bypass"),
                               QStringLiteral("-Command"),
                               PowerShellScripts::watchdog(4242, QStringLiteral("WireGuardTunnel$KorvaneVPN"))};
    QCOMPARE(f.countCommands(watchdog), 1);
    QCOMPARE(f.host.watchdogPids().size(), 1);

    // A stop of the engine's own ends its watchdog.
    QVERIFY(f.stop(true));
    QVERIFY(f.host.watchdogPids().isEmpty());
    QVERIFY(f.connect(kServerConfig, true));
    QCOMPARE(f.host.watchdogPids().size(), 1);

    // The client is killed while connected: the tunnel goes down, the block stays.
    f.engine.reset();
    f.host.endProcess(f.host.clientPid);
    QVERIFY(!f.host.tunnelRunning());
    QVERIFY(f.host.outboundBlocked());
    QVERIFY(f.host.watchdogPids().isEmpty());
}

QTEST_GUILESS_MAIN(EngineKillSwitchTest)
#include "tst_engine_kill_switch.moc"
