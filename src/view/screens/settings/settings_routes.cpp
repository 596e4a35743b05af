/*
 * Registers the settings pages by route name and builds each page from objects in the app context.
 * The main page gets link callbacks; each one builds a sub-page and pushes it onto the app
 * navigator with a right-to-left transition. The desktop section is added only when a
 * DesktopIntegration is registered, and its diagnostics action runs saveDiagnostics as a
 * coroutine. Each builder returns a new widget, and the caller or push takes it over.
 */
#include "view/screens/settings/settings_routes.h"

#include "controller/desktop_integration.h"
#include "controller/diagnostics_saver.h"
#include "controller/account_controller.h"
#include "controller/home_controller.h"
#include "controller/split_tunnel_controller.h"
#include "controller/two_factor_controller.h"
#include "platform/file_picker.h"
#include "view/theme/theme_controller.h"
#include "platform/url_launcher.h"
#include "view/transition/rtl_screen_transition.h"
#include "view/navigation/navigator.h"
#include "service/flag_cache.h"
#include "view/screens/desktop/main_pages.h"
#include "view/screens/pin/pin_routes.h"
#include "view/screens/route_context.h"
#include "view/screens/route_table.h"
#include "view/screens/settings/desktop_settings_screen.h"
#include "view/screens/settings/desktop_settings_section.h"
#include "view/screens/settings/multi_hop_screen.h"
#include "view/screens/settings/rotating_vpn_settings_screen.h"
#include "view/screens/settings/split_tunnel_screen.h"

namespace {
// Pages reached from the settings slide in on top; their back button returns.
void push(QWidget* page) {
    // A null page is ignored. With no navigator nothing would own the page, so it is deleted here.
    if (!page)
        return;
    if (Navigator* navigator = appNavigatorKey.navigator())
        navigator->open(page, RtLScreenTransition());
    else
        delete page;
}

// Nothing when the user cancelled the dialog.
QCoro::Task<std::optional<bool>> saveDiagnostics(AppContext& app, QPointer<HomeController> home) {
    // home.data() is null once the HomeController is gone, so the saver gets null rather than a
    // dangling pointer.
    DiagnosticsSaver saver(*app.preferences, *app.services->environment, *app.services->files, FilePicker::current(),
                           home.data());
    const DiagnosticsSaver::Result result = co_await saver.save();
    // The three outcomes map onto the optional: cancelled gives nullopt, saved gives true, and any
    // other result gives false.
    if (result == DiagnosticsSaver::Result::cancelled)
        co_return std::nullopt;
    co_return result == DiagnosticsSaver::Result::saved;
}
} // namespace

void registerSettingsRoutes() {
    // The route table has no callbacks to pass; mainPage does not use them anyway.
    RouteTable::add(QStringLiteral("settings"), [] { return SettingsRoutes::mainPage({}); });
    RouteTable::add(QStringLiteral("multi_hop"), &SettingsRoutes::multiHop);
    RouteTable::add(QStringLiteral("rotation"), &SettingsRoutes::rotation);
    RouteTable::add(QStringLiteral("split_tunnel"), &SettingsRoutes::splitTunnel);
}

QWidget* SettingsRoutes::mainPage(const MainPageCallbacks&) {
    AppContext& app = RouteContext::app();
    // Registered by start-up; a page built without them (tests of the shell) shows no account.
    HomeController* home = app.registry.find<HomeController>();
    AccountController* account = app.registry.find<AccountController>();
    DesktopSettingsScreen::Links links{
        // The PIN pages belong to their own folder; the table finds them by name.
        [] { push(PinRoutes::changePinSelection()); },
        [] { push(SettingsRoutes::multiHop()); },
        [] { push(SettingsRoutes::rotation()); },
        [] { push(SettingsRoutes::splitTunnel()); },
    };
    auto* screen =
        new DesktopSettingsScreen(SettingsActions(*app.preferences, home, app.services->protection.get()), account,
                                  app.registry.find<TwoFactorController>(), RouteContext::controller<ThemeController>(),
                                  UrlLauncher::current(), links);
    // Without a registered DesktopIntegration the page has no desktop section.
    if (DesktopIntegration* desktop = app.registry.find<DesktopIntegration>()) {
        // The lambda outlives this call, so it keeps a guarded handle to home rather than the raw
        // pointer. It captures app by reference, which needs the context to outlive the section.
        QPointer<HomeController> homeHandle(home);
        screen->addDesktopSection(
            new DesktopSettingsSection(*desktop, [&app, homeHandle] { return saveDiagnostics(app, homeHandle); }));
    }
    return screen;
}

QWidget* SettingsRoutes::multiHop() {
    // Each call builds a fresh HopSelection over the shared preferences, and the screen loads it
    // in its constructor.
    return new MultiHopScreen(RouteContext::controller<HomeController>().connection(),
                              HopSelection(*RouteContext::app().preferences), FlagCache::instance());
}

QWidget* SettingsRoutes::rotation() {
    return new RotatingVpnSettingsScreen(RotationInterval(*RouteContext::app().preferences));
}

QWidget* SettingsRoutes::splitTunnel() {
    return new SplitTunnelScreen(RouteContext::controller<SplitTunnelController>(), FilePicker::current());
}
