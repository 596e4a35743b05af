// The kill switch on its own: its two saved flags say only what a change that worked made true, and a hold is
// remembered for the next run.
#include "engine_fixture.h"

#include "storage/pref_keys.h"
#include "service/engine/windows/windows_kill_switch.h"
#include "service/engine/windows/windows_tools.h"
#include "service/wireguard/windows_paths.h"

#include <QTest>

namespace {
/// A kill switch over the fixture's machine and preferences, as a new run of the client would make it.
struct KillSwitchRun {
    explicit KillSwitchRun(EngineFixture& f)
        : paths(f.host), tools(f.host), killSwitch(tools, paths, f.host, f.clock, f.preferences) {}
    WindowsPaths paths;
    WindowsTools tools;
    WindowsKillSwitch killSwitch;
};
} // namespace

class WindowsKillSwitchTest : public QObject {
    Q_OBJECT
private slots:
    void flagsFollowOnlyWhatWorked_data();
    void flagsFollowOnlyWhatWorked();
    void aHoldIsRememberedForTheNextRun();
};

void WindowsKillSwitchTest::flagsFollowOnlyWhatWorked_data() {
    QTest::addColumn<bool>("setUp");     // the machine has the scheduled tasks and scripts of a first connect
    QTest::addColumn<bool>("blocked");   // the firewall blocks before the change
    QTest::addColumn<bool>("armedFlag"); // the saved flag before the change
    QTest::addColumn<bool>("arm");       // arm() or disarm()
    QTest::addColumn<bool>("blockedAfter");
    QTest::addColumn<bool>("armedAfter");
    QTest::newRow("arm") << true << false << false << true << true << true;
    QTest::newRow("arm with no way to do it") << false << false << false << true << false << false;
    QTest::newRow("disarm with no way to do it keeps the flag") << false << false << true << false << false << true;
    QTest::newRow("disarm lifts a block the flag lost") << true << true << false << false << false << false;
}

void WindowsKillSwitchTest::flagsFollowOnlyWhatWorked() {
    QFETCH(bool, setUp);
    QFETCH(bool, blocked);
    QFETCH(bool, armedFlag);
    QFETCH(bool, arm);
    QFETCH(bool, blockedAfter);
    QFETCH(bool, armedAfter);
    EngineFixture f;
    if (setUp)
        f.setUpMachine(false);
    KillSwitchRun run(f);
    if (blocked) {
        auto block = startTask(run.killSwitch.arm());
        QVERIFY(f.drive(block) >= 0);
        QVERIFY(f.host.outboundBlocked());
    }
    f.preferences.write(PrefKey::killSwitchArmed, armedFlag);

    auto change = startTask(arm ? run.killSwitch.arm() : run.killSwitch.disarm());
    QVERIFY(f.drive(change) >= 0);
    QCOMPARE(f.host.outboundBlocked(), blockedAfter);
    QCOMPARE(run.killSwitch.isArmed(), armedAfter);
    QCOMPARE(f.preferences.boolValue(PrefKey::killSwitchArmed), std::optional<bool>(armedAfter));
    QVERIFY(!run.killSwitch.blockingRecorded());
    QVERIFY2(f.host.problems.isEmpty(), qPrintable(f.host.problems.join(QLatin1Char('\n'))));
}

void WindowsKillSwitchTest::aHoldIsRememberedForTheNextRun() {
    EngineFixture f;
    f.setUpMachine(false);
    {
        KillSwitchRun first(f);
        auto arm = startTask(first.killSwitch.arm());
        QVERIFY(f.drive(arm) >= 0);
        first.killSwitch.setBlocking(true);
        QVERIFY(first.killSwitch.isBlocking());
    }

    KillSwitchRun next(f);
    QVERIFY(!next.killSwitch.isBlocking()); // this run has not held anything itself
    QVERIFY(next.killSwitch.blockingRecorded());
    QVERIFY(next.killSwitch.isArmed());

    // A tunnel up with the wish off: the hold ends, in memory and on disk, and the block is lifted.
    auto follow = startTask(next.killSwitch.follow(false));
    QVERIFY(f.drive(follow) >= 0);
    QVERIFY(!next.killSwitch.blockingRecorded());
    QCOMPARE(f.preferences.boolValue(PrefKey::killSwitchBlocking), std::optional<bool>(false));
    QVERIFY(!next.killSwitch.isArmed());
    QVERIFY(!f.host.outboundBlocked());
}

QTEST_GUILESS_MAIN(WindowsKillSwitchTest)
#include "tst_windows_kill_switch.moc"
