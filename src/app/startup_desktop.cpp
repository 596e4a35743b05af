// The start-up step that puts the client on the desktop beside its window.
#include "app/main.h"

#include "app/main_window.h"
#include "app/tray_presenter.h"
#include "controller/app_context.h"
#include "controller/connection_notices.h"
#include "controller/desktop_integration.h"
#include "controller/home_controller.h"
#include "platform/login_item.h"
#include "platform/system_tray.h"
#include "service/desktop_notifier_impl.h"

#include <QCoreApplication>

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
    if (!window || !home)
        return;
    // Only a tray that shows the icon can bring the window back.
    window->setKeepRunningOnClose([&desktop, &tray] { return desktop.keepRunningInTray() && tray.isShown(); });
    QPointer<MainWindow> target(window);
    new TrayPresenter(tray, *home, *m_context.preferences,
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
}
