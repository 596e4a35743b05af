// The settings page's actions: the kill switch off ends the hold without a reconnect, on the simulated Windows
// host; the PIN pair; the link addresses.

#include "connection_world.h"
#include "controller/settings_actions.h"
#include "coro_test.h"
#include "service/vpn_stage.h"

#include "build_settings.h"

class TestSettingsActions : public QObject {
    Q_OBJECT
private slots:
    void killSwitchOffDuringTheHoldDisconnectsWithoutReconnect() {
        ConnectionWorld world;
        // Starts from the kill-switch hold, with the tunnel down and outbound traffic blocked on
        // the simulated host.
        ConnectionController& connection = world.holdByKillSwitch();
        QCOMPARE(connection.vpnState(), VpnStage::KillSwitchActive);
        QVERIFY(world.host.outboundBlocked());

        SettingsActions actions(world.preferences, world.home.get());
        // TaskProbe gathers the coroutine's result. A value of true means the switch-off went
        // through.
        TaskProbe<bool> change(actions.setKillSwitch(false));
        QVERIFY(world.runUntil([&] { return change.done(); }));
        QCOMPARE(change.value(), std::optional(true));
        QCOMPARE(connection.vpnState(), VpnStage::Disconnected);
        // 15 s of simulated time gives any reconnect a chance to show. A state list of only
        // "disconnected" proves none followed.
        world.run(Millis(15000));
        QCOMPARE(world.states, QStringList{"disconnected"});
        QVERIFY(!world.host.tunnelRunning());
        // Leaving the hold must lift the outbound block as well as keep the tunnel down.
        QVERIFY(!world.host.outboundBlocked());
        QVERIFY(!connection.leavingKillSwitchHold());
        QCOMPARE(world.preferences.boolValue(PrefKey::killSwitch), std::optional(false));
    }

    void pinProtectionMovesBothKeys() {
        ConnectionWorld world;
        // The PIN switches need no home controller, so nullptr is passed.
        SettingsActions actions(world.preferences, nullptr);
        actions.setPinProtection(true);
        QVERIFY(world.preferences.readBool(PrefKey::isPinEnabled) &&
                world.preferences.readBool(PrefKey::isDuressPinEnabled));
        actions.setPinProtection(false);
        QCOMPARE(world.preferences.boolValue(PrefKey::isPinEnabled), std::optional(false));
        QCOMPARE(world.preferences.boolValue(PrefKey::isDuressPinEnabled), std::optional(false));
    }

    void linkAddresses_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("help");
        QTest::addColumn<QString>("terms");
        QTest::addColumn<QString>("privacy");
        const QString builtInTerms = QString::fromUtf8(BuildSettings::apiBaseUrl) + "page/terms-and-conditions";
        QTest::newRow("all empty") << ""
                                   << "<none>" << builtInTerms << "<none>";
        QTest::newRow("configured") << "https://example.org/x"
                                    << "https://example.org/x"
                                    << "https://example.org/x"
                                    << "https://example.org/x";
    }
    void linkAddresses() {
        QFETCH(QString, stored);
        QFETCH(QString, help);
        QFETCH(QString, terms);
        QFETCH(QString, privacy);
        ConnectionWorld world;
        // The same stored value goes to all three keys, so each row tests all three addresses at
        // once.
        for (auto key : {PrefKey::faqUrl, PrefKey::termsCondition, PrefKey::privacyPolicy})
            world.preferences.write(key, stored);
        SettingsActions actions(world.preferences, nullptr);
        QCOMPARE(actions.helpAddress().value_or("<none>"), help);
        QCOMPARE(actions.termsAddress(), terms);
        QCOMPARE(actions.privacyAddress().value_or("<none>"), privacy);
    }

    void onlyWebAddressesGoToTheSystem_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("web");
        QTest::newRow("https") << "https://korvane.example/faq" << true;
        QTest::newRow("http") << "http://127.0.0.1:8765/page/terms-and-conditions" << true;
        QTest::newRow("file") << "file:///C:/Windows/System32/calc.exe" << false;
        QTest::newRow("other scheme") << "ms-settings:network" << false;
        QTest::newRow("no host") << "https:///faq" << false;
    }
    void onlyWebAddressesGoToTheSystem() {
        QFETCH(QString, address);
        QFETCH(bool, web);
        QCOMPARE(SettingsActions::isWebAddress(QUrl(address)), web);
    }
};

QTEST_MAIN(TestSettingsActions)
#include "tst_settings_actions.moc"
