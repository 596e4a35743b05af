// The start-up step that puts the client on the desktop beside its window.
#include "app/main.h"

#include "app/main_window.h"
#include "app/tray_presenter.h"
#include "controller/account_controller.h"
#include "controller/app_context.h"
#include "controller/connection_notices.h"
#include "controller/desktop_integration.h"
#include "controller/home_controller.h"
#include "controller/login_start.h"
#include "core/log.h"
#include "platform/login_item.h"
#include "platform/system_tray.h"
#include "service/desktop_notifier_impl.h"

#include <QCoreApplication>

namespace {

// The host hands the client its arguments as UTF-8 texts.
bool startedAtLogin() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application && application->property("entryPointArguments")
                              .value<QByteArrayList>()
                              .contains(LoginItem::startedAtLoginArgument.toUtf8());
}

} // namespace

bool ClientStartup::keepWindowInTrayAtLogin(MainWindow& window) {
    if (!waitsInTrayAtLogin(*m_context.preferences, startedAtLogin(), SystemTray::current().isAvailable()))
        return false;
    window.waitInTray();
    logEvent("App", QStringLiteral("Started at login: connecting from the tray, the window stays hidden"));
    return true;
}

void ClientStartup::installDesktopIntegration() {
    DependencyRegistry& registry = m_context.registry;
    PlatformServices& services = *m_context.services;
    LoginItem& loginItem = registry.put<LoginItem>(
        makeSystemLoginItem(*services.environment, *services.files, QCoreApplication::applicationFilePath()), true);
    SystemTray& tray = SystemTray::current();
    DesktopIntegration& desktop =
        registry.put(std::make_unique<DesktopIntegration>(*m_context.preferences, loginItem, tray.isAvailable()), true);
    DesktopNotifierImpl& notifier = DesktopNotifierImpl::instanceIn(registry, services);
    desktop.setNotificationsAvailable(notifier.isInitialised());

    MainWindow* window = registry.find<MainWindow>();
    HomeController* home = registry.find<HomeController>();
    AccountController* account = registry.find<AccountController>();
    if (!window || !home || !account)
        return;
    // Only a tray that shows the icon can bring the window back.
    window->setKeepRunningOnClose([&desktop, &tray] { return desktop.keepRunningInTray() && tray.isShown(); });
    QPointer<MainWindow> target(window);
    new TrayPresenter(tray, *home, *account, *m_context.preferences,
                      TrayPresenter::Actions{[target] {
                                                 if (target)
                                                     target->showFromTray();
                                             },
                                             [target] {
                                                 if (target)
                                                     target->quit();
                                             }},
                      window);
    new ConnectionNotices(home->connection(), notifier, window);
    // No page has been shown to take in the engine's stages; the tray shows them meanwhile.
    if (window->isInTray())
        home->connection().subscribeToEngineStages();
    // Only the icon brings a hidden window back: when it goes (signed out, say), the window comes.
    const auto showWhenIconGone = [target, &tray] {
        if (target && target->isInTray() && !tray.isShown())
            target->showFromTray();
    };
    QObject::connect(account, &AccountController::currentUserChanged, window, showWhenIconGone);
    showWhenIconGone();
}
