// The settings page: what a fresh install shows, the PIN question, the kill switch ending a hold on the simulated
// Windows host, the links, the two-factor entry, and the keyboard.

#include "controller/connection/connection_world.h"
#include "coro_test.h"
#include "fake_platform.h"

#include "build_settings.h"
#include "demo/totp.h"
#include "controller/settings_actions.h"
#include "controller/two_factor_controller.h"
#include "view/theme/theme_controller.h"
#include "service/vpn_stage.h"
#include "view/transition/animation_policy.h"
#include "view/screens/settings/desktop_settings_screen.h"
#include "view/screens/settings/settings_row.h"
#include "view/widgets/dialog_service.h"
#include "view/widgets/snack_bar.h"
#include "view/widgets/toggle_switch.h"

#include <QApplication>

namespace {
// `SettingsWorld` adds a theme, a two-factor controller and a URL launcher that records what it is
// asked to open. `opened` collects the names logged by the link callbacks.
struct SettingsWorld : ConnectionWorld {
    ThemeController theme{preferences};
    TwoFactorController twoFactor{*api};
    RecordingUrlLauncher launcher;
    QStringList opened;
    std::unique_ptr<DesktopSettingsScreen> page;

    SettingsWorld() { Animations::setEnabled(false); }
    ~SettingsWorld() { page.reset(); }

    DesktopSettingsScreen& open() {
        // `open` starts the world only when `home` is not built yet. Tests that already called
        // `start` or `holdByKillSwitch` therefore keep their controller.
        if (!home)
            start();
        // The callbacks are positional and log changePin, multiHop, rotation and splitTunnel in
        // that order.
        DesktopSettingsScreen::Links links{[this] { opened << "changePin"; }, [this] { opened << "multiHop"; },
                                           [this] { opened << "rotation"; }, [this] { opened << "splitTunnel"; }};
        // The actions work over the world's preferences, its home controller and its protection.
        page = std::make_unique<DesktopSettingsScreen>(SettingsActions(preferences, home.get(), &protection),
                                                       account.get(), &twoFactor, theme, launcher, links);
        page->resize(700, 900);
        page->show();
        return *page;
    }
    ToggleSwitch* toggle(const QString& name) { return page->findChild<ToggleSwitch*>(name + "Switch"); }
    SettingsRow* row(const QString& name) { return page->findChild<SettingsRow*>(name + "Row"); }
    QString snackBar() {
        SnackBar* bar = SnackBar::current(page.get());
        // A missing bar reads as an empty string, which is the value data rows use for "no snack
        // bar".
        return bar ? bar->title() + " / " + bar->message() : QString();
    }
    // Passing `std::nullopt` leaves that field unset on the user.
    void setUser(std::optional<bool> has2fa, std::optional<bool> enabled) {
        User user;
        user.has2fa = has2fa;
        user.is2faEnabled = enabled;
        account->setCurrentUser(user);
    }
};
} // namespace

class TestSettingsScreen : public QObject {
    Q_OBJECT
private slots:
    void freshInstall() {
        SettingsWorld world;
        world.open();
        // Save-last-server shows as on for a fresh install even though its preference is never
        // written, as the final check confirms.
        const QMap<QString, bool> switches = {
            {"pinProtection", false}, {"twoFactor", false},   {"autoConnect", false},
            {"saveLastServer", true}, {"killSwitch", false},  {"allowLocalNetwork", false},
            {"multiHop", false},      {"rotatingVpn", false}, {"darkMode", false}};
        for (auto it = switches.begin(); it != switches.end(); ++it)
            QVERIFY2(world.toggle(it.key())->isChecked() == it.value(), qPrintable(it.key()));
        QCOMPARE(world.row("twoFactor")->subtitle(), QStringLiteral("Not set up"));
        QCOMPARE(world.row("version")->subtitle(), QStringLiteral("Version ") + BuildSettings::version);
        QVERIFY(!world.row("selectHops")->isVisible());
        QVERIFY(!world.row("rotationInterval")->isVisible());
        QCOMPARE(world.preferences.contains(PrefKey::saveLastServer), false);
    }

    void featureEntriesFollowTheirSwitch_data() {
        QTest::addColumn<QString>("feature");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("key");
        QTest::newRow("multi-hop") << "multiHop"
                                   << "selectHops"
                                   << "multi_hop";
        QTest::newRow("rotation") << "rotatingVpn"
                                  << "rotationInterval"
                                  << "rotating_vpn";
    }
    void featureEntriesFollowTheirSwitch() {
        QFETCH(QString, feature);
        QFETCH(QString, entry);
        QFETCH(QString, key);
        SettingsWorld world;
        world.open();
        world.toggle(feature)->click();
        // The keys are plain strings ("multi_hop", "rotating_vpn") read through `boolValue`.
        QCOMPARE(world.preferences.boolValue(key), std::optional(true));
        QVERIFY(world.row(entry)->isVisible());
        world.row(entry)->click();
        // Clicking the entry calls only that feature's link callback.
        QCOMPARE(world.opened, QStringList{feature == "multiHop" ? "multiHop" : "rotation"});
        world.toggle(feature)->click();
        QCOMPARE(world.preferences.boolValue(key), std::optional(false));
        QVERIFY(!world.row(entry)->isVisible());
    }

    void pinOffAsksFirst_data() {
        QTest::addColumn<bool>("disable");
        QTest::addColumn<bool>("enabledAfter");
        // Cancel keeps both the PIN and the duress PIN on. Disable turns both off.
        QTest::newRow("Cancel") << false << true;
        QTest::newRow("Disable") << true << false;
    }
    void pinOffAsksFirst() {
        QFETCH(bool, disable);
        QFETCH(bool, enabledAfter);
        SettingsWorld world;
        world.preferences.write(PrefKey::isPinEnabled, true);
        world.preferences.write(PrefKey::isDuressPinEnabled, true);
        world.open();
        QVERIFY(world.toggle("pinProtection")->isChecked());
        // The answer is queued before the click, so the dialog gets it as soon as it opens. After
        // the dialog is seen, 100 ms more lets the answer take effect.
        DialogService::instance().queueAnswer(disable);
        world.toggle("pinProtection")->click();
        QVERIFY(world.runUntil([&] { return DialogService::instance().opened().contains("disablePinDialog"); }));
        world.run(Millis(100));
        QCOMPARE(world.preferences.readBool(PrefKey::isPinEnabled), enabledAfter);
        QCOMPARE(world.preferences.readBool(PrefKey::isDuressPinEnabled), enabledAfter);
        QCOMPARE(world.toggle("pinProtection")->isChecked(), enabledAfter);
    }

    // Without a keyring the secrets' key lives in the profile: the Security card says so, once; with one, nothing.
    void aKeyFileInTheProfileIsSaidOnce_data() {
        QTest::addColumn<bool>("keyFile");
        QTest::newRow("key file") << true;
        QTest::newRow("keyring") << false;
    }
    void aKeyFileInTheProfileIsSaidOnce() {
        QFETCH(bool, keyFile);
        SettingsWorld world;
        // `keyFile` is set before the page is built. Without a key file the row does not exist at
        // all rather than being hidden, hence the count of 0.
        world.protection.keyFile = keyFile;
        DesktopSettingsScreen& page = world.open();
        const QList<SettingsRow*> rows = page.findChildren<SettingsRow*>(QStringLiteral("secretsKeyFileRow"));
        QCOMPARE(rows.size(), keyFile ? 1 : 0);
        if (keyFile) {
            QVERIFY(rows.first()->isVisible());
            QVERIFY2(rows.first()->subtitle().contains(QLatin1String("key file in your profile")),
                     qPrintable(rows.first()->subtitle()));
        }
    }

    void killSwitchOffEndsTheHoldWithoutReconnect() {
        SettingsWorld world;
        // The kill switch holds the connection, with outbound traffic blocked on the simulated
        // host.
        ConnectionController& connection = world.holdByKillSwitch();
        QCOMPARE(connection.vpnState(), VpnStage::KillSwitchActive);
        QVERIFY(world.host.outboundBlocked());

        world.open();
        QVERIFY(world.toggle("killSwitch")->isChecked());
        world.toggle("killSwitch")->click();
        QVERIFY(world.runUntil([&] { return connection.vpnState() == VpnStage::Disconnected; }));
        // After reaching Disconnected, another 15 s of simulated time passes. A recorded state
        // list of only "disconnected" shows that no reconnect started.
        world.run(Millis(15000));
        QCOMPARE(world.states, QStringList{"disconnected"});
        QVERIFY(!world.host.tunnelRunning());
        QVERIFY(!world.host.outboundBlocked());
        QVERIFY(!world.toggle("killSwitch")->isChecked());
    }

    void links_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("snackBar");
        // An empty terms URL falls back to the built-in API base URL plus the terms path.
        const QString builtInTerms = QString::fromUtf8(BuildSettings::apiBaseUrl) + "page/terms-and-conditions";
        // Each row writes the same stored value into all three link preferences. Empty privacy or
        // help shows an Info bar. A configured URL opens as stored. An unparseable one shows an
        // Error bar. A file URL opens nothing and shows no bar.
        QTest::newRow("empty privacy") << "privacy"
                                       << ""
                                       << ""
                                       << "Info / Privacy Policy URL not configured";
        QTest::newRow("empty terms") << "terms"
                                     << "" << builtInTerms << "";
        QTest::newRow("empty help") << "help"
                                    << ""
                                    << ""
                                    << "Info / Help & Support URL not configured";
        QTest::newRow("configured help") << "help"
                                         << "https://help.example/faq"
                                         << "https://help.example/faq"
                                         << "";
        QTest::newRow("unparseable") << "privacy"
                                     << "http://exa mple.com/%zz"
                                     << ""
                                     << "Error / Could not open link";
        QTest::newRow("not a web address") << "terms"
                                           << "file:///C:/Windows/System32/calc.exe"
                                           << ""
                                           << "";
    }
    void links() {
        QFETCH(QString, entry);
        QFETCH(QString, stored);
        QFETCH(QString, opened);
        QFETCH(QString, snackBar);
        SettingsWorld world;
        world.preferences.write(PrefKey::faqUrl, stored);
        world.preferences.write(PrefKey::termsCondition, stored);
        world.preferences.write(PrefKey::privacyPolicy, stored);
        world.open();
        world.row(entry)->click();
        // Only the first URL the launcher received is compared, or an empty string when it
        // received none.
        QCOMPARE(world.launcher.opened.isEmpty() ? QString() : world.launcher.opened.first().toString(), opened);
        QCOMPARE(world.snackBar(), snackBar);
    }

    void twoFactorEntry_data() {
        QTest::addColumn<QVariant>("has2fa");
        QTest::addColumn<QVariant>("enabled");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("subtitle");
        // `has2fa` decides first: when it is false or missing, the entry reads "Not set up" and
        // the switch is off whatever `enabled` holds.
        QTest::newRow("set up, on") << QVariant(true) << QVariant(true) << true << "Enabled";
        QTest::newRow("set up, off") << QVariant(true) << QVariant(false) << false << "Disabled";
        QTest::newRow("not set up, yet enabled") << QVariant(false) << QVariant(true) << false << "Not set up";
        QTest::newRow("no values") << QVariant() << QVariant() << false << "Not set up";
    }
    void twoFactorEntry() {
        QFETCH(QVariant, has2fa);
        QFETCH(QVariant, enabled);
        QFETCH(bool, checked);
        QFETCH(QString, subtitle);
        SettingsWorld world;
        world.open();
        auto optional = [](const QVariant& v) { return v.isValid() ? std::optional(v.toBool()) : std::nullopt; };
        world.setUser(optional(has2fa), optional(enabled));
        QCOMPARE(world.toggle("twoFactor")->isChecked(), checked);
        QCOMPARE(world.row("twoFactor")->subtitle(), subtitle);
        // Clicking the switch when two-factor is not set up shows the support message and leaves
        // the switch off.
        if (subtitle == "Not set up") {
            world.toggle("twoFactor")->click();
            QCOMPARE(world.snackBar(), QStringLiteral("2FA Not Set Up / 2FA was not configured during signup. Please "
                                                      "contact support."));
            QVERIFY(!world.toggle("twoFactor")->isChecked());
        }
    }

    void twoFactorSwitchAsksTheBackend() {
        SettingsWorld world;
        world.signIn();
        world.start();
        // Setup is requested with the bearer token, and the secret is read from the demo service.
        // The code from that secret is then verified, and `getUsers` refreshes the account so the
        // page opens with the entry showing "Enabled".
        const QString secret = [&] {
            world.backend.call("POST", "api/user/2fa/setup", {}, world.preferences.readText(PrefKey::bearerToken));
            return world.backend.service().totpSecret("alice");
        }();
        world.backend.call(
            "POST", "api/user/2fa/verify",
            {{"code", demo::totp::codeAt(*demo::totp::base32Decode(secret), world.backend.service().now())}},
            world.preferences.readText(PrefKey::bearerToken));
        QVERIFY(runTask(world.account->getUsers()));
        world.open();
        QCOMPARE(world.row("twoFactor")->subtitle(), QStringLiteral("Enabled"));
        world.toggle("twoFactor")->click();
        // Turning two-factor off goes through the backend, so the subtitle is polled until it
        // updates.
        QVERIFY(world.waitReal([&] { return world.row("twoFactor")->subtitle() == "Disabled"; }));
        QVERIFY(!world.toggle("twoFactor")->isChecked());
        QCOMPARE(world.snackBar(), QStringLiteral("2FA Disabled / 2-Factor Authentication has been disabled."));

        // With the toggle endpoint answering 500, a second click shows an Error bar and the switch
        // stays off.
        world.backend.service().setFault("api/user/2fa/toggle", demo::Fault::answer(500));
        world.toggle("twoFactor")->click();
        QVERIFY(world.waitReal([&] { return world.snackBar().startsWith("Error"); }));
        QCOMPARE(world.snackBar(), QStringLiteral("Error / Failed to update 2FA. Please try again."));
        QVERIFY(!world.toggle("twoFactor")->isChecked());
    }

    void switchesByKeyboard() {
        SettingsWorld world;
        DesktopSettingsScreen& page = world.open();
        QApplication::setActiveWindow(&page);
        page.activateWindow();
        QStringList reached;
        // The test presses Tab up to 40 times and records each focused toggle, stopping at the
        // auto-connect switch. The pin protection and two-factor switches must come before it.
        for (int i = 0; i < 40; ++i) {
            QWidget* focused = QApplication::focusWidget();
            if (auto* toggle = qobject_cast<ToggleSwitch*>(focused))
                reached << toggle->objectName();
            if (focused && focused->objectName() == "autoConnectSwitch")
                break;
            // When nothing has focus, Tab is sent to the page itself.
            QTest::keyClick(focused ? focused : &page, Qt::Key_Tab);
        }
        QCOMPARE(reached.last(), QStringLiteral("autoConnectSwitch"));
        QVERIFY(reached.contains("pinProtectionSwitch") && reached.contains("twoFactorSwitch"));
        // Space on the focused auto-connect switch turns it on and stores true.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(world.preferences.boolValue(PrefKey::autoConnect), std::optional(true));
        QVERIFY(world.toggle("autoConnect")->isChecked());
    }
};

QTEST_MAIN(TestSettingsScreen)
#include "tst_settings_screen.moc"
