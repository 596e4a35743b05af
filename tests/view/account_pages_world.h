#pragma once
// What the sign-in and PIN page tests share: the shell world with the client's controllers registered as
// start-up registers them (the engine on a machine that starts no program), the client's routes, and helpers
// that act on the page on top the way a user would: by object name and keyboard.

#include "shell_world.h"

#include "controller/home_controller.h"
#include "app/main.h"
#include "service/engine/windows/windows_wireguard_engine.h"
#include "view/screens/route_table.h"
#include "view/widgets/snack_bar.h"

#include <QJsonDocument>
#include <QLineEdit>

struct AccountPagesWorld : ShellWorld {
    class Registration : public ClientStartup {
    public:
        using ClientStartup::ClientStartup;
        void registerAll() { registerControllers(); }
    };

    AccountPagesWorld() {
        PlatformServices& services = *context.services;
        services.processes = std::make_unique<RefusingProcessRunner>();
        services.interfaces = std::make_unique<FakeNetworkInterfaces>();
        services.device = std::make_unique<FixedDeviceInfo>();
        Registration(context).registerAll();
        // Start-up's desktop step builds the connection side (and with it the controllers' start) before any page.
        home();
        registerAppRoutes();
        window.resize(1000, 720);
    }
    ~AccountPagesWorld() { WindowsWireguardEngine::install(nullptr); }

    HomeController& home() { return *context.registry.find<HomeController>(); }

    /// Shows `page` as the only page, as the splash or a wipe would.
    template <typename Page> Page* open(QWidget* page) {
        navigator->replaceAll(page);
        show();
        QApplication::setActiveWindow(&window);
        return qobject_cast<Page*>(page);
    }

    QWidget* top() const { return navigator->top(); }
    QString topName() const { return navigator->top() ? navigator->top()->objectName() : QString(); }
    template <typename T = QWidget> T* child(const QString& name) const {
        return navigator->top()->findChild<T*>(name);
    }
    void type(const QString& field, const QString& text) {
        QLineEdit* edit = child<QLineEdit>(field);
        QVERIFY2(edit, qPrintable(field));
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }
    /// Digits into the PIN field of the page on top, from the keyboard.
    void enterPin(const QString& pin) {
        QWidget* field = child(QStringLiteral("pinField"));
        QVERIFY(field);
        field->setFocus();
        QTest::keyClicks(field, pin);
    }
    void pressEnter() {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : top(), Qt::Key_Return);
    }

    QString snackTitle() const {
        const SnackBar* bar = SnackBar::current(&window);
        return bar ? bar->title() : QString();
    }
    QString snackMessage() const {
        const SnackBar* bar = SnackBar::current(&window);
        return bar ? bar->message() : QString();
    }

    QList<demo::RecordedRequest> requestsTo(const QString& target) { return backend.requestsTo(target); }
    QJsonObject lastBodyTo(const QString& target) { return backend.lastBodyTo(target); }
};
