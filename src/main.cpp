/*
 * Runs the client's start-up as a chain of steps, each writing what it builds into one shared
 * AppContext that later steps read back. The order carries the dependencies: the preference store
 * precedes the API client, the API client precedes the controllers that take it, and the tap
 * handler is installed before the notifier is initialised. Controllers are registered either at
 * once or as lazy factories that reach their inputs through the context when they are first looked
 * up. The last step registers the routes and hands the context to the window.
 */
#include "main.h"

#include "app_context.h"
#include "controller/ads_call_back.h"
#include "controller/app_settings_controller.h"
#include "controller/auth_controller.h"
#include "controller/home_controller.h"
#include "controller/home_lifecycle_actions.h"
#include "controller/pref.h"
#include "controller/theme_controller.h"
#include "my_app.h"
#include "service/desktop_notifier_impl.h"
#include "service/notification_inbox.h"
#include "service/engine/engine_factory.h"
#include "utils/flag_cache.h"
#include "utils/log.h"
#include "view/screens/route_table.h"
#include "view/screens/notifications/notifications_routing.h"
#include "platform/url_launcher.h"
#include "view/widgets/consent_dialog_prompt.h"
#include "view/widgets/window_connection_ui.h"

#include <QDir>

// Keeps only a reference, so the context must outlive this object and the task returned by run().
ClientStartup::ClientStartup(AppContext& context) : m_context(context) {}

// The context's services must be set before this is called, since the very first awaited step
// dereferences them. The only early stop is a missing box store, which returns false before the
// flag cache, API client or controllers exist; every other path ends with true.
QCoro::Task<bool> ClientStartup::run() {
    initializeUiBinding();
    co_await openPreferenceStore();
    applyWindowSettings();
    co_await registerNotificationChannels();
    if (!openBoxStore())
        co_return false;
    co_await initializeFlagCache();
    buildApiClient();
    registerControllers();
    installNotificationTapHandler();
    co_await initializeDesktopNotifier();
    runRootApplication();
    co_return true;
}

void ClientStartup::initializeUiBinding() {}

// Protection is initialised and awaited before the store is built over it; the store's file is
// preferences.json in the app data folder.
QCoro::Task<> ClientStartup::openPreferenceStore() {
    PlatformServices& services = *m_context.services;
    co_await services.protection->initialize();
    const QString file = QDir(services.environment->appDataDir()).filePath(QStringLiteral("preferences.json"));
    m_context.preferences = std::make_unique<PreferenceStore>(file, *services.protection);
    m_context.preferences->open();
}

void ClientStartup::applyWindowSettings() {
    MyApp& window = m_context.registry.put(std::make_unique<MyApp>(), true);
    window.applyWindowSettings();
    window.showAndFocus();
}

// Neither a platform without channels nor a failed declaration stops start-up: both are only
// logged.
QCoro::Task<> ClientStartup::registerNotificationChannels() {
    DesktopNotifications& facility = DesktopNotifierImpl::facilityIn(m_context.registry);
    if (!facility.supportsChannels()) {
        logEvent("Notifications", QStringLiteral("no notification channels on this platform; none declared"));
        co_return;
    }
    // declareChannels yields an error text on failure and nothing on success.
    if (const std::optional<QString> error = co_await facility.declareChannels(DesktopNotifierImpl::channels()))
        logEvent("Notifications", QStringLiteral("channel init failed: %1").arg(*error));
}

bool ClientStartup::openBoxStore() {
    m_context.boxStore = Pref::initializeBoxStore(*m_context.services->environment);
    return m_context.boxStore != nullptr;
}

// The cache is installed process-wide before its initialisation is awaited, so anything reaching
// FlagCache during that wait finds it; `flags` still refers to it after the unique_ptr has been
// moved.
QCoro::Task<> ClientStartup::initializeFlagCache() {
    PlatformServices& services = *m_context.services;
    auto cache = std::make_unique<FlagCache>(*services.files, makeFlagDownloader(*services.clock));
    FlagCache& flags = *cache;
    FlagCache::install(std::move(cache));
    co_await flags.initFlagCache(services.environment->documentsDir());
}

// Must run before registerControllers, whose factories and eager puts dereference
// context.apiClient.
void ClientStartup::buildApiClient() {
    m_context.apiClient = std::make_unique<ApiClient>(*m_context.preferences, *m_context.services->clock);
}

void ClientStartup::registerControllers() {
    // The lazy factories run on first lookup, long after this step: they reach the shared objects through the
    // context, whose registry goes before them.
    AppContext& context = m_context;
    DependencyRegistry& registry = context.registry;
    PlatformServices& services = *context.services;
    // The one tunnel engine of the process, which the connection side of HomeController drives.
    VpnEngine::install(
        makePlatformEngine(EngineSeams{*services.clock, *services.processes, *services.files, *services.environment,
                                       *services.interfaces, *context.preferences}));
    // Takes the MyApp that applyWindowSettings put into the registry.
    registry.put<ConnectionUi>(std::make_unique<WindowConnectionUi>(registry.find<MyApp>()), true);

    registry.lazyPut<AdsCallBack>([] { return std::make_unique<AdsCallBack>(); });
    // The HomeController's connection side is wired to the ConnectionUi registered above at the
    // moment it is built.
    registry.lazyPut<HomeController>([&context] {
        auto home = std::make_unique<HomeController>(*context.apiClient, *context.preferences, *context.services->clock,
                                                     *context.services->device);
        home->connection().setUi(context.registry.find<ConnectionUi>());
        return home;
    });
    // Looking this up first builds HomeController through its own factory, if it does not exist
    // yet.
    registry.lazyPut<AppLifecycleActions>(
        [&context] { return std::make_unique<HomeLifecycleActions>(*context.registry.find<HomeController>()); });
    registry.lazyPut<AuthController>([&context] {
        return std::make_unique<AuthController>(*context.apiClient, *context.preferences, *context.services->device);
    });
    registry.lazyPut<AppSettingsController>([&context] {
        return std::make_unique<AppSettingsController>(context.apiClient->apiBaseUrl(), *context.preferences);
    });
    registry.lazyPut<ConsentPrompt>(
        [&context] { return std::make_unique<ConsentDialogPrompt>(*context.preferences, UrlLauncher::current()); });
    registry.lazyPut<ThemeController>([&context] { return std::make_unique<ThemeController>(*context.preferences); });
    // Put eagerly rather than lazily, so that initializeDesktopNotifier finds it already in the
    // registry.
    registry.put(
        std::make_unique<NotificationInbox>(*context.apiClient, *context.preferences, *context.services->clock), true);
}

void ClientStartup::installNotificationTapHandler() {
    DependencyRegistry& registry = m_context.registry;
    // The notification's text argument is ignored; the registry is captured by reference and lives
    // in the context.
    DesktopNotifierImpl::instanceIn(m_context).setTapHandler([&registry](const QString&) {
        if (MyApp* window = registry.find<MyApp>())
            window->showAndFocus();
        NotificationsRouting::instance().requestOpenNotifications();
    });
}

// The inbox receives the notifier only after init() has completed; with no inbox registered,
// nothing is linked.
QCoro::Task<> ClientStartup::initializeDesktopNotifier() {
    DesktopNotifierImpl& notifier = DesktopNotifierImpl::instanceIn(m_context);
    co_await notifier.init();
    if (NotificationInbox* inbox = m_context.registry.find<NotificationInbox>())
        inbox->setDesktopNotifier(&notifier);
}

// Routes are registered before the window runs; if no MyApp is in the registry, only the routes
// are set up.
void ClientStartup::runRootApplication() {
    registerAppRoutes();
    if (MyApp* window = m_context.registry.find<MyApp>())
        window->run(m_context);
}
