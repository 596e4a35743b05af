/*
 * Each test gets a freshly built client and window, and tears it all down in a fixed order. The
 * constructor wires platform services first, then the preference store over their data protection,
 * then the API client over the store and clock. Next it sets the current context and registry and
 * registers the theme and inbox at once. The account-side controllers are only registered as
 * factories that run on first lookup, over a simulated host with WireGuard installed. The
 * destructor detaches and deletes the navigator, removes those controllers, runs deferred deletes,
 * and only then uninstalls the engine and clears the current context and registry.
 */
#pragma once
// What the shell tests share: a client context over a manual clock and a preference store in a temporary
// folder, the API client and the inbox pointed at the demo service, and a window whose navigator is the
// application's. Animations are off, so every change is complete when it is asked for.

#include "controller/account_controller.h"
#include "controller/app_context.h"
#include "controller/auth_controller.h"
#include "controller/home_controller.h"
#include "controller/pin_controller.h"
#include "controller/two_factor_controller.h"
#include "storage/pref_keys.h"
#include "view/theme/theme_controller.h"
#include "demo_service_fixture.h"
#include "fake_platform.h"
#include "manual_clock.h"
#include "platform/url_launcher.h"
#include "service/notification_inbox.h"
#include "service/engine/windows/windows_wireguard_engine.h"
#include "simulated_windows_host.h"
#include "view/transition/animation_policy.h"
#include "view/navigation/navigator.h"
#include "view/screens/desktop/desktop_main_screen.h"
#include "view/screens/notifications/notifications_routing.h"
#include "view/widgets/consent_dialog_prompt.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

struct ShellWorld {
    DemoServiceFixture backend;
    // Declared before `context`, so members are destroyed the other way round: the preference
    // store goes before its temporary folder is removed.
    QTemporaryDir folder;
    AppContext context;
    // Non-owning; the clock itself is owned by `context.services`.
    ManualClock* clock = nullptr;
    std::unique_ptr<SimulatedWindowsHost> host;
    FixedDeviceInfo device;
    // Declared last, so it is destroyed first among members; the navigator inside it is deleted
    // explicitly in the destructor before that.
    QWidget window;
    Navigator* navigator = nullptr;

    ShellWorld() {
        Animations::setEnabled(false);
        auto services = std::make_unique<PlatformServices>();
        auto manual = std::make_unique<ManualClock>();
        clock = manual.get();
        services->clock = std::move(manual);
        services->files = makeSystemFileSystem();
        auto environment = std::make_unique<FixedEnvironment>();
        environment->appDir = folder.filePath(QStringLiteral("app"));
        environment->appData = folder.path();
        services->environment = std::move(environment);
        services->protection = std::make_unique<FakeDataProtection>();
        services->device = std::make_unique<FixedDeviceInfo>();
        context.services = std::move(services);
        // Built after the services are moved in, because it takes the data protection from them.
        context.preferences = std::make_unique<PreferenceStore>(folder.filePath(QStringLiteral("preferences.json")),
                                                                *context.services->protection);
        context.preferences->open();
        // Needs both the preference store and the clock, so it comes after both.
        context.apiClient = std::make_unique<ApiClient>(*context.preferences, *clock, backend.baseUrl());
        AppContext::setCurrent(&context);
        DependencyRegistry::setCurrent(&context.registry);
        context.registry.put(std::make_unique<ThemeController>(*context.preferences));
        context.registry.put(std::make_unique<NotificationInbox>(*context.apiClient, *context.preferences, *clock),
                             true);
        // The account side of the pages: the controllers as start-up registers them, over a simulated machine.
        host = std::make_unique<SimulatedWindowsHost>(*clock);
        // WireGuard is installed on the host before the engine is created over it. The host fills
        // four of the engine's seams.
        host->installWireGuard();
        WindowsWireguardEngine::install(std::make_unique<WindowsWireguardEngine>(
            EngineSeams{*clock, *host, *host, *host, *host, *context.preferences}));
        // Each factory runs on first lookup. HomeController's factory calls account(), and
        // PinController's calls home() and account(). So the first pins() call builds Account,
        // then Home, then Pin.
        context.registry.lazyPut<AccountController>(
            [this] { return std::make_unique<AccountController>(*context.apiClient, *context.preferences); });
        context.registry.lazyPut<HomeController>([this] {
            return std::make_unique<HomeController>(*context.apiClient, *context.preferences, *clock,
                                                    *context.services->device, account());
        });
        context.registry.lazyPut<PinController>([this] {
            return std::make_unique<PinController>(*context.apiClient, *context.preferences, home().connection(),
                                                   account());
        });
        context.registry.lazyPut<TwoFactorController>(
            [this] { return std::make_unique<TwoFactorController>(*context.apiClient); });
        context.registry.lazyPut<AuthController>([this] {
            return std::make_unique<AuthController>(*context.apiClient, *context.preferences,
                                                    *context.services->device);
        });
        context.registry.lazyPut<ConsentPrompt>(
            [this] { return std::make_unique<ConsentDialogPrompt>(*context.preferences, UrlLauncher::current()); });

        // The navigator is resized by hand to match the window; resizeWindow does the same at the
        // fixed height of 720.
        window.resize(1000, 720);
        navigator = new Navigator(&window);
        navigator->resize(window.size());
        // Routes that go through the application's navigator key land in this window; the key is
        // detached first on teardown.
        appNavigatorKey.attach(navigator);
    }

    ~ShellWorld() {
        appNavigatorKey.attach(nullptr);
        delete navigator;
        // Pin is removed before Home and Account, in reverse of the order its factory pulls them
        // in.
        context.registry.remove<PinController>();
        context.registry.remove<HomeController>();
        context.registry.remove<AccountController>();
        context.registry.remove<TwoFactorController>();
        context.registry.remove<AuthController>();
        context.registry.remove<ConsentPrompt>();
        // Deferred deletes of the controllers' objects run while the engine still exists.
        QCoreApplication::processEvents();
        // Uninstalled only after the pending deletes above have run.
        WindowsWireguardEngine::install(nullptr);
        DependencyRegistry::setCurrent(nullptr);
        AppContext::setCurrent(nullptr);
    }

    PreferenceStore& preferences() { return *context.preferences; }

    ThemeController& theme() { return *context.registry.find<ThemeController>(); }
    DesktopMainScreen* makeMainScreen(MainPageBuilder builder = buildMainPage) {
        // Uses the registered theme and inbox; the default builder is the application's
        // buildMainPage.
        return new DesktopMainScreen(theme(), inbox(), NotificationsRouting::instance(), std::move(builder));
    }
    NotificationInbox& inbox() { return *context.registry.find<NotificationInbox>(); }
    HomeController& home() { return *context.registry.find<HomeController>(); }
    AccountController& account() { return *context.registry.find<AccountController>(); }
    PinController& pins() { return *context.registry.find<PinController>(); }
    TwoFactorController& twoFactor() { return *context.registry.find<TwoFactorController>(); }
    AuthController& auth() { return *context.registry.find<AuthController>(); }

    void show() {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Processes events so the layout reacts before the test checks it.
    void resizeWindow(int width) {
        window.resize(width, 720);
        navigator->resize(window.size());
        QApplication::processEvents();
    }

    /// Signs in with a fresh account on the demo service.
    void signUp(const QString& userName) {
        const QJsonObject data = backend
                                     .call("POST", QStringLiteral("api/user_registration"),
                                           {{"username", userName},
                                            {"email", userName + QStringLiteral("@example.com")},
                                            {"display_name", userName},
                                            {"password", QStringLiteral("password123")},
                                            {"device_id", QStringLiteral("test-machine-id")}})
                                     .json()
                                     .value("data")
                                     .toObject();
        preferences().write(PrefKey::bearerToken, data.value("access_token").toString());
        context.apiClient->updateHeader(true);
    }

    // Counts recorded requests whose target matches exactly. The cast drops const only to reach
    // the fixture's service accessor.
    int requestsTo(const QString& target) const {
        int count = 0;
        for (const demo::RecordedRequest& request : const_cast<DemoServiceFixture&>(backend).service().requests())
            count += request.target == target ? 1 : 0;
        return count;
    }
};
