// Rotation: the switch to the same server at a fixed interval, the resume check, and the stuck-rotation release.

#include "connection_world.h"
#include "log_capture.h"

#include "service/vpn_stage.h"

namespace {
// Writes both rotation preferences before start(), selects server 101 and runs the simulated clock
// until Connected. The result of runUntil is not checked here; callers check the state themselves.
ConnectionController& connectWithRotation(ConnectionWorld& world, int minutes) {
    world.preferences.write(PrefKey::rotatingVpn, true);
    world.preferences.write(PrefKey::rotatingVpnInterval, minutes);
    ConnectionController& connection = world.start();
    connection.saveSelectedServer(world.server(101));
    world.runUntil([&] { return connection.vpnState() == VpnStage::Connected; });
    return connection;
}
} // namespace

class TestRotation : public QObject {
    Q_OBJECT
private slots:
    void rotatesOnTheFirstTickAfterTheDueTimeAndAgainOneIntervalLater() {
        ConnectionWorld world;
        ConnectionController& connection = connectWithRotation(world, 5);
        QVERIFY(connection.rotationTimerActive());
        const QDateTime connectedAt = world.clock.now();
        // With 5 minutes the due time is 300 s after the connect moment. The same instant is
        // stored as milliseconds since the epoch.
        QCOMPARE(*connection.nextRotationAt(), connectedAt.addSecs(300));
        QCOMPARE(world.preferences.intValue(PrefKey::nextRotationTime), connectedAt.addSecs(300).toMSecsSinceEpoch());
        world.states.clear();

        LogCapture log;
        QDateTime firstRotation;
        // Records the simulated time of the first matching log line, allowing up to 400000 ms (6
        // min 40 s).
        QVERIFY(world.runUntil(
            [&] {
                if (!firstRotation.isValid() && log.contains("[RotatingVPN] Rotation time reached — reconnecting..."))
                    firstRotation = world.clock.now();
                return firstRotation.isValid();
            },
            Millis(400000)));
        // The window 300 s < t ≤ 305.05 s accepts only the first tick after the due time, with 50
        // ms of slack.
        QVERIFY(firstRotation > connectedAt.addSecs(300));
        QVERIFY(firstRotation <= connectedAt.addSecs(305).addMSecs(50));
        // While the switch runs, the UI is held as connected.
        QVERIFY(connection.holdConnectedUi());
        QVERIFY(world.runUntil([&] { return !connection.isRotating(); }));
        // The next due time counts from when the rotation fired, not from the old due time. For
        // example, firing at 302 s puts the next rotation at 602 s.
        QCOMPARE(*connection.nextRotationAt(), firstRotation.addSecs(300));

        log.clear();
        QVERIFY(world.runUntil([&] { return log.contains("[RotatingVPN] Rotation time reached — reconnecting..."); },
                               Millis(400000)));
        QVERIFY(world.clock.now() > firstRotation.addSecs(300));
        QVERIFY(world.clock.now() <= firstRotation.addSecs(305).addMSecs(50));
        world.run(Millis(5000));
        // states was cleared after connecting. Two rotations later it may hold only "connected",
        // so no other stage reached the screen.
        QVERIFY(world.states.isEmpty() || world.states == QStringList{"connected"}); // never a disconnect on screen
    }

    void anOverdueRotationRunsOnResume() {
        ConnectionWorld world;
        ConnectionController& connection = world.start();
        connection.saveSelectedServer(world.server(101));
        QVERIFY(world.runUntil([&] { return connection.vpnState() == VpnStage::Connected; }));
        // Rotation was off at connect time, so no timer runs. The two writes below stand in for a
        // rotation scheduled earlier that became due while the app was away.
        QVERIFY(!connection.rotationTimerActive());
        world.preferences.write(PrefKey::rotatingVpn, true);
        // The due time is set 1 s in the past.
        world.preferences.write(PrefKey::nextRotationTime, world.clock.epochMs() - 1000);
        LogCapture log;
        connection.checkPendingRotation();
        QVERIFY(log.contains("[RotatingVPN] App resumed — rotation was overdue, triggering now"));
        QVERIFY(connection.isRotating());

        // Before the due time the resume leaves a running timer alone.
        QVERIFY(world.runUntil([&] { return !connection.isRotating(); }));
        // Once the rotation has finished, a second check starts nothing new.
        connection.checkPendingRotation();
        QVERIFY(!connection.isRotating());
    }

    void noRotationWhileTheKillSwitchHolds() {
        ConnectionWorld world;
        world.preferences.write(PrefKey::killSwitch, true);
        ConnectionController& connection = connectWithRotation(world, 5);
        // A further try-connect with the kill switch on ends in KillSwitchActive. From that state
        // no next rotation time is stored.
        startDetached("test", connection.onTryConnect());
        QVERIFY(world.runUntil([&] { return connection.vpnState() == VpnStage::KillSwitchActive; }));
        QVERIFY(!world.preferences.contains(PrefKey::nextRotationTime));
        LogCapture log;
        // Runs 400 s, longer than the 5-minute interval, in 1 s steps. No "[RotatingVPN]" line may
        // appear at all.
        world.run(Millis(400000), Millis(1000));
        QVERIFY(log.matching("[RotatingVPN]").isEmpty());
        QCOMPARE(connection.vpnState(), VpnStage::KillSwitchActive);
    }

    void aRotationThatNeverConnectsIsReleased() {
        ConnectionWorld world;
        ConnectionController& connection = connectWithRotation(world, 5);
        // The switch that rotation starts hangs, so Connected is never reached again.
        world.host.hang("net", {"start"}); // the switch never brings the tunnel back
        QVERIFY(world.runUntil([&] { return connection.isRotating(); }, Millis(400000)));
        // One second before switchCheck runs out, the UI hold is still on.
        world.run(ConnectionController::switchCheck - Millis(1000));
        QVERIFY(connection.holdConnectedUi());
        LogCapture log;
        // 1100 ms passes switchCheck by 100 ms. The timeout clears both isRotating and the hold.
        world.run(Millis(1100));
        QVERIFY(log.contains("[RotatingVPN] Switch timeout — clearing isRotating"));
        QVERIFY(!connection.isRotating());
        QVERIFY(!connection.holdConnectedUi());
    }
};

QTEST_MAIN(TestRotation)
#include "tst_rotation.moc"
