/*
 * Brings the client up by awaiting its steps one after another, each step leaving shared objects
 * in the AppContext for later ones. The preference store and clock feed the API client, which the
 * controllers and the inbox need; the window created here is used by the connection UI, the tap
 * handler and the root application. Controllers are mostly registered as lazy factories that only
 * run on first lookup, reaching each other through the registry. Every step is virtual.
 */
#include "main.h"

#include "controller/account_controller.h"
#include "controller/app_context.h"
#include "controller/app_settings_controller.h"
#include "controller/auth_controller.h"
#include "controller/connection_notices.h"
#include "controller/home_controller.h"
#include "core/detached_task.h"
#include "controller/home_lifecycle_actions.h"
#include "controller/pin_controller.h"
#include "controller/split_tunnel_controller.h"
#include "controller/two_factor_controller.h"
#include "platform/excluded_app_launcher.h"
#include "view/theme/theme_controller.h"
#include "main_window.h"
#include "service/desktop_notifier_impl.h"
#include "service/notification_inbox.h"
#include "service/engine/engine_factory.h"
#include "service/flag_cache.h"
#include "core/log.h"
#include "view/screens/route_table.h"
#include "view/screens/notifications/notifications_routing.h"
#include "platform/url_launcher.h"
#include "view/widgets/consent_dialog_prompt.h"
#include "view/widgets/window_connection_ui.h"
#include "view/navigation/navigator.h"

#include <QDir>

// Only a reference is kept, so the context must outlive the startup and every lazy factory it
// registers.
ClientStartup::ClientStartup(AppContext& context) : m_context(context) {}

// The order matters: the inbox must be registered before the notifier is initialised so it can be
// handed the notifier, and routes and controllers must exist before the root application runs.
QCoro::Task<> ClientStartup::run() {
    co_await openPreferenceStore();
    applyWindowSettings();
    co_await registerNotificationChannels();
    co_await initializeFlagCache();
    buildApiClient();
    registerControllers();
    installNotificationTapHandler();
    co_await initializeDesktopNotifier();
    runRootApplication();
    installDesktopIntegration();
}

QCoro::Task<> ClientStartup::openPreferenceStore() {
    PlatformServices& services = *m_context.services;
    // The protection service is initialised before the store that uses it is built.
    co_await services.protection->initialize();
    const QString file = QDir(services.environment->appDataDir()).filePath(QStringLiteral("preferences.json"));
    m_context.preferences = std::make_unique<PreferenceStore>(file, *services.protection);
    m_context.preferences->open();
}

void ClientStartup::applyWindowSettings() {
    // The host may have made the window already, to show the splash before the slow steps.
    MainWindow* window = m_context.registry.find<MainWindow>();
    // A window the host already made is reused rather than replaced.
    if (!window)
        window = &m_context.registry.put(std::make_unique<MainWindow>(), true);
    window->applyWindowSettings();
    // When the login start keeps the window in the tray, nothing is shown.
    if (keepWindowInTrayAtLogin(*window))
        return;
    // A start at login has not shown the launch screen yet.
    if (!window->navigator()->hasPage())
        window->showLaunchScreen();
    else
        window->showAndFocus();
}

QCoro::Task<> ClientStartup::registerNotificationChannels() {
    DesktopNotifications& facility = DesktopNotifierImpl::facilityIn(m_context.registry);
    // Where channels are unsupported, start-up logs this and goes on; a failed declaration is also
    // only logged.
    if (!facility.supportsChannels()) {
        logEvent("Notifications", QStringLiteral("no notification channels on this platform; none declared"));
        co_return;
    }
    if (const std::optional<QString> error = co_await facility.declareChannels(DesktopNotifierImpl::channels()))
        logEvent("Notifications", QStringLiteral("channel init failed: %1").arg(*error));
}

QCoro::Task<> ClientStartup::initializeFlagCache() {
    PlatformServices& services = *m_context.services;
    auto cache = std::make_unique<FlagCache>(*services.files, makeFlagDownloader(*services.clock));
    // The reference is taken before ownership moves into install, which leaves cache empty; the
    // await then runs on the installed object.
    FlagCache& flags = *cache;
    FlagCache::install(std::move(cache));
    co_await flags.initFlagCache(services.environment->documentsDir());
}

void ClientStartup::buildApiClient() {
    // The API client reads the preference store made in the first step.
    m_context.apiClient = std::make_unique<ApiClient>(*m_context.preferences, *m_context.services->clock);
}

void ClientStartup::registerControllers() {
    // The lazy factories run on first lookup, long after this step: they reach the shared objects through the
    // context, whose registry goes before them.
    AppContext& context = m_context;
    // The lambdas capture the context by reference, so they work however late they run.
    DependencyRegistry& registry = context.registry;
    PlatformServices& services = *context.services;
    // The one tunnel engine of the process, which the connection side of HomeController drives.
    VpnEngine::install(
        makePlatformEngine(EngineSeams{*services.clock, *services.processes, *services.files, *services.environment,
                                       *services.interfaces, *context.preferences}));
    // The connection UI wraps the window found in the registry.
    registry.put<ConnectionUi>(std::make_unique<WindowConnectionUi>(registry.find<MainWindow>()), true);

    registry.lazyPut<AccountController>(
        [&context] { return std::make_unique<AccountController>(*context.apiClient, *context.preferences); });
    // Building HomeController looks up AccountController, which creates it on first use; a
    // non-empty lookup variable replaces the public IP lookup URL.
    registry.lazyPut<HomeController>([&context] {
        auto home =
            std::make_unique<HomeController>(*context.apiClient, *context.preferences, *context.services->clock,
                                             *context.services->device, *context.registry.find<AccountController>());
        home->connection().setUi(context.registry.find<ConnectionUi>());
        // Where the public IP is looked up can differ per deployment (the demo's lab has its own echo): no rebuild.
        const QString ipLookup = context.services->environment->variable(QStringLiteral("KORVANE_IP_LOOKUP_URL"));
        if (!ipLookup.isEmpty())
            home->connection().setIpLookupUrl(QUrl(ipLookup));
        return home;
    });
    // Creating PinController creates HomeController and AccountController too if they do not exist
    // yet.
    registry.lazyPut<PinController>([&context] {
        DependencyRegistry& shared = context.registry;
        return std::make_unique<PinController>(*context.apiClient, *context.preferences,
                                               shared.find<HomeController>()->connection(),
                                               *shared.find<AccountController>());
    });
    // AppLifecycle finds this under AppLifecycleActions, backed by the same home and account
    // controllers.
    registry.lazyPut<AppLifecycleActions>([&context] {
        DependencyRegistry& shared = context.registry;
        return std::make_unique<HomeLifecycleActions>(*shared.find<HomeController>(),
                                                      *shared.find<AccountController>());
    });
    registry.lazyPut<AuthController>([&context] {
        return std::make_unique<AuthController>(*context.apiClient, *context.preferences, *context.services->device);
    });
    registry.lazyPut<TwoFactorController>(
        [&context] { return std::make_unique<TwoFactorController>(*context.apiClient); });
    registry.lazyPut<AppSettingsController>([&context] {
        return std::make_unique<AppSettingsController>(context.apiClient->apiBaseUrl(), *context.preferences);
    });
    registry.lazyPut<ConsentPrompt>(
        [&context] { return std::make_unique<ConsentDialogPrompt>(*context.preferences, UrlLauncher::current()); });
    registry.lazyPut<InstalledApps>(
        [&context] { return makeSystemInstalledApps(*context.services->environment, *context.services->files); });
    // The launcher exists only where the platform can keep one program out of the tunnel. A change the user saved
    // reaches a tunnel (or block) already in force at once; a connect or switch reads the settings itself.
    registry.lazyPut<SplitTunnelController>([&context] {
        DependencyRegistry& shared = context.registry;
        auto split =
            std::make_unique<SplitTunnelController>(*context.preferences, *context.services->files,
                                                    context.services->excludedApps.get(), shared.find<InstalledApps>());
        // The connection lives as long as the controller; each saved change applies split
        // tunnelling to the current connection as a detached task that is not awaited.
        QObject::connect(split.get(), &SplitTunnelController::settingsChanged, split.get(), [&shared] {
            if (HomeController* home = shared.find<HomeController>())
                startDetached("SplitTunnel", home->connection().applySplitTunnel());
        });
        return split;
    });
    // AppLifecycle::build only puts its own ThemeController when none is registered, so this one
    // is used.
    registry.lazyPut<ThemeController>([&context] { return std::make_unique<ThemeController>(*context.preferences); });
    // The inbox is created now rather than lazily, so the notifier step, the lifecycle and the tap
    // handler find it.
    registry.put(
        std::make_unique<NotificationInbox>(*context.apiClient, *context.preferences, *context.services->clock), true);
}

void ClientStartup::installNotificationTapHandler() {
    DependencyRegistry& registry = m_context.registry;
    // A tap brings the window back from the tray, which reports the return to the lifecycle; any
    // payload but a connection notice also opens the notifications.
    DesktopNotifierImpl::instanceIn(m_context.registry, *m_context.services)
        .setTapHandler([&registry](const QString& payload) {
            // From the tray the window comes back under the PIN lock.
            if (MainWindow* window = registry.find<MainWindow>())
                window->showFromTray();
            // A notice about the connection asks for the window only.
            if (payload != ConnectionNotices::payload)
                NotificationsRouting::instance().requestOpenNotifications();
        });
}

QCoro::Task<> ClientStartup::initializeDesktopNotifier() {
    DesktopNotifierImpl& notifier = DesktopNotifierImpl::instanceIn(m_context.registry, *m_context.services);
    // The inbox is given the notifier only after it has finished initialising.
    co_await notifier.init();
    if (NotificationInbox* inbox = m_context.registry.find<NotificationInbox>())
        inbox->setDesktopNotifier(&notifier);
}

void ClientStartup::runRootApplication() {
    // Routes come first because run builds the splash from the route table and falls back to the
    // brand page when none is registered.
    registerAppRoutes();
    if (MainWindow* window = m_context.registry.find<MainWindow>())
        window->run(m_context);
}
