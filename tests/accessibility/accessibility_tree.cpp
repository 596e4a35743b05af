// The client as a screen reader meets it: every registered page, the home page in each connection state, the main
// shell and the dialogs are opened in a real window, and read_tree.py reads the accessibility tree over AT-SPI. A
// focusable object without a role or a name, a field named only by its placeholder, a lost mnemonic, a typed PIN
// that can be read back, or a missing state (the current page, the power button's action) fails the walk. Run by
// with_accessibility_bus.sh, which gives the test its own X server, session bus and accessibility bus.
#include "account_pages_world.h"
#include "screen_reader.h"

#include "controller/connection/connection_controller.h"
#include "controller/split_tunnel_controller.h"
#include "platform/excluded_app_launcher.h"
#include "view/screens/settings/installed_apps_dialog.h"
#include "view/screens/settings/split_tunnel_screen.h"
#include "view/screens/desktop/desktop_main_screen.h"
#include "view/screens/home/desktop_home_screen.h"
#include "view/widgets/consent_dialog.h"
#include "view/widgets/pin_field.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QLineEdit>
#include <QTest>

#include <cstdio>

namespace {

// Three digits: a PIN page stays on its step, and the digits are what must never be read back.
const QString typedDigits = QStringLiteral("385");

void settle(int ms = 150) {
    QTest::qWait(ms);
}

QJsonObject role(const char* roleName, const QString& name = {}, const char* state = nullptr) {
    QJsonObject wanted{{"role", QString::fromLatin1(roleName)}};
    if (!name.isEmpty())
        wanted.insert("name", name);
    if (state)
        wanted.insert("state", QString::fromLatin1(state));
    return wanted;
}

// What the reader is told about the page on top: the placeholders of its fields, and the digits typed into its
// PIN field (typed here, from the keyboard), which nothing may read back.
QJsonObject requestFor(QWidget* page, QJsonArray expect = {}) {
    QJsonArray placeholders;
    for (const QLineEdit* edit : page->findChildren<QLineEdit*>()) {
        if (!edit->placeholderText().isEmpty())
            placeholders.append(edit->placeholderText());
    }
    QJsonArray secrets;
    for (PinField* field : page->findChildren<PinField*>()) {
        if (!field->isVisible())
            continue;
        field->setFocus();
        QTest::keyClicks(field, typedDigits);
        secrets.append(typedDigits);
        expect.append(role("password text"));
    }
    return {{"placeholders", placeholders}, {"secrets", secrets}, {"expect", expect}};
}

} // namespace

class TestAccessibilityTree : public QObject {
    Q_OBJECT
private slots:
    void everyPageReadsWell() {
        AccountPagesWorld world;
        world.show();
        QApplication::setActiveWindow(&world.window);
        ScreenReader reader;
        if (!reader.start(ScreenReader::Mode::onRequest))
            QFAIL(qPrintable(QStringLiteral("the screen reader could not read this process: ") + reader.why()));
        QStringList faults;
        const auto checkTop = [&](const QString& label, const QJsonArray& expect = {}) {
            settle();
            // A page that hands over to another at once (the splash) is read as what it leads to.
            QWidget* top = world.navigator->top();
            faults << reader.check(label, top ? requestFor(top, expect) : QJsonObject{{"expect", expect}});
            settle(50);
        };

        const auto checkRoute = [&](const QString& route, const QString& label) {
            QWidget* page = RouteTable::build(route);
            QVERIFY2(page, qPrintable(route));
            world.navigator->replaceAll(page);
            checkTop(label);
        };
        for (const QString& route : RouteTable::names())
            checkRoute(route, route);
        // The two-entry PIN pages at their confirm step, with the warning to acknowledge; the first PIN is a secret
        // too.
        for (const char* route : {"pin_setup", "duress_pin_setup"}) {
            QWidget* page = RouteTable::build(QString::fromLatin1(route));
            world.navigator->replaceAll(page);
            settle();
            auto* field = page->findChild<PinField*>();
            QVERIFY(field);
            field->setFocus();
            QTest::keyClicks(field, QStringLiteral("274916"));
            settle();
            QJsonObject request = requestFor(page, {role("check box")});
            QJsonArray secrets = request.value("secrets").toArray();
            secrets.append(QStringLiteral("274916"));
            request.insert("secrets", secrets);
            faults << reader.check(QString::fromLatin1(route) + QStringLiteral("_confirm"), request);
        }

        // The pages whose content comes from the account, again with one.
        world.signUp(QStringLiteral("reader"));
        for (const char* route : {"settings", "multi_hop", "setup_2fa", "account", "delete_account", "notifications"})
            checkRoute(QString::fromLatin1(route), QStringLiteral("signed_in/") + QString::fromLatin1(route));

        // The main shell: the entry of the page that shows is the current page.
        auto* shell = world.makeMainScreen();
        world.navigator->replaceAll(shell);
        checkTop(QStringLiteral("main_shell"), {role("page tab", QStringLiteral("VPN"), "selected")});

        // The power button says what pressing it does, in each connection state.
        ConnectionController& connection = world.home().connection();
        const std::pair<VpnStage, QString> states[] = {{VpnStage::Disconnected, QStringLiteral("Connect")},
                                                       {VpnStage::Connecting, QStringLiteral("Cancel connecting")},
                                                       {VpnStage::Connected, QStringLiteral("Disconnect")}};
        for (const auto& [stage, action] : states) {
            connection.onStage(stage);
            checkTop(QStringLiteral("home_") + stageText(stage), {role("push button", action)});
        }
        connection.onStage(VpnStage::Disconnected);

        // The dialogs: the consent, and the account's confirmations, opened by their buttons.
        auto* consent = new ConsentDialog(world.preferences(), UrlLauncher::current());
        QCoro::Task<QVariant> answer = world.navigator->showDialog(consent);
        checkTop(QStringLiteral("consent_dialog"), {role("check box")});
        consent->dismiss();
        settle();
        for (const char* entry : {"accountDetailsEntry", "changePasswordEntry", "signOutEntry"}) {
            QWidget* page = RouteTable::build(QStringLiteral("account"));
            world.navigator->replaceAll(page);
            settle(300);
            auto* button = page->findChild<QAbstractButton*>(QLatin1StringView(entry));
            QVERIFY2(button, entry);
            button->click();
            settle(300);
            QVERIFY2(!world.navigator->dialogs().isEmpty(), entry);
            checkTop(QString::fromLatin1(entry) + QStringLiteral("_dialog"));
            world.navigator->dialogs().last()->dismiss();
            settle();
        }
        // Split tunnelling where programs can be excluded, with one of each listed, and its chooser of apps.
        struct IdleLauncher : ExcludedAppLauncher {
            QCoro::Task<QString> launch(QString) override { co_return QString(); }
        } launcher;
        SplitTunnelController split(world.preferences(), *world.context.services->files, &launcher, nullptr);
        QVERIFY(split.addApp(QStringLiteral("/bin/sh")).succeeded());
        QVERIFY(split.addRange(QStringLiteral("10.0.0.0/8")).succeeded());
        world.navigator->replaceAll(new SplitTunnelScreen(split, FilePicker::current()));
        checkTop(QStringLiteral("split_tunnel_with_apps"));
        auto* chooser = new InstalledAppsDialog({{QStringLiteral("Shell"), QStringLiteral("/bin/sh"), {}}});
        QCoro::Task<QVariant> chosen = world.navigator->showDialog(chooser);
        checkTop(QStringLiteral("installed_apps_dialog"));
        chooser->dismiss();
        settle();
        world.navigator->replaceAll(new QWidget);
        settle();
        // One line each: QtTest would cut a long message short.
        for (const QString& fault : faults)
            std::printf("FAULT %s\n", qPrintable(fault));
        QVERIFY2(faults.isEmpty(),
                 qPrintable(QString::number(faults.size()) + QStringLiteral(" faults, listed above")));
    }
};

QTEST_MAIN(TestAccessibilityTree)
#include "accessibility_tree.moc"
