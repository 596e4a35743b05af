// korvane-screenshots [output folder]: starts the client as the host would (offscreen, in a private home folder,
// against the demo service) and saves every registered page, the shared elements, a dialog and the snack bars,
// first light and then dark, to <output>/light and <output>/dark. Signed out first; then with a fresh demo
// account, what the splash leads to.
#include "app/main.h"
#include "controller/app_context.h"
#include "build_settings.h"
#include "tray_picture.h"
#include "storage/pref_keys.h"
#include "controller/home_controller.h"
#include "view/theme/theme_controller.h"
#include "data/api/api_client.h"
#include "data/api/reply_finished.h"
#include "core/event_loop_sleep.h"
#include "gallery_page.h"
#include "app/main_window.h"
#include "view/transition/animation_policy.h"
#include "view/navigation/navigator.h"
#include "view/screens/desktop/desktop_main_screen.h"
#include "view/screens/desktop/desktop_routes.h"
#include "view/screens/home/desktop_home_screen.h"
#include "view/screens/route_table.h"
#include "view/widgets/consent_dialog.h"
#include "view/widgets/message_dialog.h"
#include "view/widgets/modal_dialog.h"
#include "platform/excluded_app_launcher.h"
#include "platform/installed_apps.h"
#include "platform/url_launcher.h"
#include "view/widgets/snack_bar.h"

#if defined(KORVANE_HAVE_DEMO_SERVICE)
#include "demo/demo_service.h"
#endif

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <optional>

namespace {

// How long a page is left after being shown before its picture is taken. splashFlow is longer so
// that the splash has time to move on, and its picture shows where it led.
constexpr std::chrono::milliseconds pageSettle{900};
constexpr std::chrono::milliseconds splashFlow{3000};

// Stand-ins for what only a desktop with the tunnel helper has: nothing is started, and one installed app is named.
class PictureLauncher : public ExcludedAppLauncher {
public:
    // Starts nothing and returns an empty string at once.
    QCoro::Task<QString> launch(QString) override { co_return QString(); }
};

class PictureApps : public InstalledApps {
public:
    // Also written into the split-tunnel preferences by shootSplitTunnel, so that the stored entry
    // matches the one listed app.
    static inline const QString browser = QStringLiteral("/usr/bin/web-browser");
    QList<InstalledApp> list() const override { return {{QStringLiteral("Web Browser"), browser, {}}}; }
};

// Walks the client through its pages and dialogs and saves a picture after each step, into a light
// or dark folder chosen by the theme at the moment of saving. run sets m_window, m_tray and
// m_theme before any shoot method uses them, and the AppContext must outlive the shooter.
class Shooter {
public:
    Shooter(AppContext& context, QString output) : m_context(context), m_output(std::move(output)) {}

    /// Gives the signed-in account something in its inbox, where the demo service runs in this process.
    std::function<void(const QString& userName)> seedNotifications;

    // Routes and the replacements for the tray, the launcher and the installed apps go in before
    // ClientStartup runs, so that startup and the pages find them. Signed-out pictures come before
    // sign-in, because the account and the preferences written later stay in place.
    // QCoreApplication::exit ends the exec loop in main.
    QCoro::Task<> run() {
        registerAppRoutes();
        // Offscreen there is no tray; this one shows what the client puts in it, and the settings offer it.
        m_tray = &static_cast<PictureTray&>(m_context.registry.put<SystemTray>(std::make_unique<PictureTray>(), true));
        // Split tunnelling as it shows where programs can be excluded, with one installed app to name.
        m_context.services->excludedApps = std::make_unique<PictureLauncher>();
        // Registered with the same flag as the tray, before startup, so that the split-tunnelling
        // page finds this list.
        m_context.registry.put<InstalledApps>(std::make_unique<PictureApps>(), true);
        ClientStartup startup(m_context);
        co_await startup.run();
        // The main window only exists once startup has finished.
        m_window = m_context.registry.find<MainWindow>();
        // The offscreen screen is smaller than the window; the pictures show the window at its full size.
        m_window->setMinimumSize(MainWindow::windowSize);
        m_window->resize(MainWindow::windowSize);
        m_theme = m_context.registry.find<ThemeController>();
        for (bool dark : {false, true})
            co_await shootSignedOut(dark);
        for (bool dark : {false, true})
            co_await shootConsent(dark);
        // When no account can be made, every signed-in picture is skipped; the number of saved
        // files is still printed.
        if (co_await signIn()) {
            // Agreed once, so the splash leads on to the main screen.
            m_context.preferences->write(PrefKey::vpnDataConsentGiven, true);
            if (seedNotifications)
                seedNotifications(QStringLiteral("screenshots"));
            for (bool dark : {false, true}) {
                // The signed-out methods set the theme themselves; the signed-in ones rely on this
                // one call for the whole pass.
                m_theme->setDarkMode(dark);
                co_await shootMainShell();
                co_await shootHomeAndServers();
                // Pages whose content comes from the account: shot again, now with one.
                for (const char* route : {"settings", "setup_2fa"})
                    co_await shootRoute(QString::fromLatin1(route), QString::fromLatin1(route), pageSettle);
                co_await shootMultiHopAfterPicks();
                // The splash again, now with an account, given splashFlow to reach the page it
                // leads to.
                co_await shootRoute(DesktopRoutes::splashName, QStringLiteral("signed_in_after_splash"), splashFlow);
                // The pages that show the account's own data, over their signed-out pictures.
                for (const char* route :
                     {"account", "delete_account", "products", "notifications", "notifications_standalone"})
                    co_await shootRoute(QString::fromLatin1(route), QString::fromLatin1(route), pageSettle);
                co_await shootAccountDialogs();
                co_await shootDesktopSettings();
                // shootSplitTunnel removes its preferences when it is done, so the next pass
                // starts from the same state.
                co_await shootSplitTunnel();
                // Synchronous, as the tray picture is drawn straight away without the event loop.
                shootTrayMenus();
            }
        }
        // Only files that were written are counted.
        std::printf("Screenshots written to %s (%d files)\n", qPrintable(m_output), m_saved);
        QCoreApplication::exit(0);
    }

private:
    // The gallery, a message dialog, the three snack bars, every registered route, the PIN confirm
    // steps, the register page scrolled down, the splash flow and the account page, all without an
    // account.
    QCoro::Task<> shootSignedOut(bool dark) {
        m_theme->setDarkMode(dark);
        Navigator& navigator = *m_window->navigator();
        navigator.replaceAll(makeGalleryPage(dark));
        co_await sleepOnEventLoop(std::chrono::milliseconds(100));
        save(QStringLiteral("elements"));

        auto* dialog = new MessageDialog(QStringLiteral("Sign out"),
                                         QStringLiteral("You will need your password to sign in again."));
        dialog->addButton(QStringLiteral("Cancel"), false);
        dialog->addButton(QStringLiteral("Sign out"), true, true);
        // The task finishes when the dialog closes; awaiting it after dismiss makes sure the
        // dialog is gone before the next picture.
        QCoro::Task<QVariant> answer = navigator.showDialog(dialog);
        co_await sleepOnEventLoop(std::chrono::milliseconds(100));
        save(QStringLiteral("dialog"));
        dialog->dismiss();
        co_await std::move(answer);

        const std::pair<SnackBar::Kind, const char*> kinds[] = {{SnackBar::Kind::information, "snackbar_information"},
                                                                {SnackBar::Kind::success, "snackbar_success"},
                                                                {SnackBar::Kind::error, "snackbar_error"}};
        // Each bar is saved as soon as it shows and dismissed before the next one, so only one is
        // ever in a picture.
        for (const auto& [kind, name] : kinds) {
            SnackBar* bar = SnackBar::show(m_window, kind, QStringLiteral("Connected"),
                                           QStringLiteral("Your traffic now goes through Frankfurt."));
            save(QString::fromLatin1(name));
            bar->dismiss();
        }

        for (const QString& route : RouteTable::names())
            co_await shootRoute(route, route,
                                route == DesktopRoutes::splashName ? std::chrono::milliseconds(300) : pageSettle);
        for (const QString& route : {QStringLiteral("pin_setup"), QStringLiteral("duress_pin_setup")})
            co_await shootConfirmStep(route);
        co_await shootScrolledToEnd(QStringLiteral("register"));
        co_await shootRoute(DesktopRoutes::splashName, QStringLiteral("signed_out_after_splash"), splashFlow);
        co_await shootRoute(QStringLiteral("account"), QStringLiteral("account_signed_out"), pageSettle);
    }

    // The account page's dialogs and the deletion's confirmation, opened the way a user opens them.
    QCoro::Task<> shootAccountDialogs() {
        // The objectName of each button on the account page, and the file name of the dialog it
        // opens.
        const std::pair<const char*, const char*> entries[] = {{"accountDetailsEntry", "account_details_dialog"},
                                                               {"changePasswordEntry", "change_password_dialog"},
                                                               {"signOutEntry", "sign_out_dialog"}};
        for (const auto& [entry, name] : entries) {
            // A new account page for each entry, so no dialog or state is left from the one
            // before.
            QWidget* page = RouteTable::build(QStringLiteral("account"));
            m_window->navigator()->replaceAll(page);
            co_await sleepOnEventLoop(pageSettle);
            // When the button is missing nothing is clicked, and shootOpenDialog finds no dialog
            // and saves nothing.
            if (auto* button = page->findChild<QAbstractButton*>(QLatin1StringView(entry)))
                button->click();
            co_await shootOpenDialog(QString::fromLatin1(name));
        }
        QWidget* deletion = RouteTable::build(QStringLiteral("delete_account"));
        m_window->navigator()->replaceAll(deletion);
        co_await sleepOnEventLoop(pageSettle);
        if (QWidget* field = deletion->findChild<QWidget*>(QStringLiteral("duressPinField"))) {
            // Each character maps to its key code, for example '3' to Qt::Key_3, with the digit as
            // the event's text; the six presses fill the PIN field.
            for (const char digit : {'1', '2', '3', '4', '5', '6'}) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (digit - '0'), Qt::NoModifier, QString(QChar(digit)));
                QCoreApplication::sendEvent(field, &press);
            }
        }
        co_await shootOpenDialog(QStringLiteral("confirm_delete_dialog"));
    }

    // Saves only when a dialog is open, then closes the topmost one (the last in the list) and
    // gives it 100 ms to go.
    QCoro::Task<> shootOpenDialog(QString name) {
        co_await sleepOnEventLoop(pageSettle);
        const QList<ModalDialog*> open = m_window->navigator()->dialogs();
        if (open.isEmpty())
            co_return;
        save(name);
        open.last()->dismiss();
        co_await sleepOnEventLoop(std::chrono::milliseconds(100));
    }

    // The consent dialog over the main shell, with its box ticked and not.
    QCoro::Task<> shootConsent(bool dark) {
        m_theme->setDarkMode(dark);
        Navigator& navigator = *m_window->navigator();
        // The consent dialog is shown over the main shell and dismissed without an answer, so
        // consent is not given here.
        navigator.replaceAll(DesktopRoutes::mainScreen());
        auto* dialog = new ConsentDialog(*m_context.preferences, UrlLauncher::current());
        QCoro::Task<QVariant> answer = navigator.showDialog(dialog);
        co_await sleepOnEventLoop(std::chrono::milliseconds(100));
        save(QStringLiteral("consent_dialog"));
        dialog->dismiss();
        co_await std::move(answer);
    }

    QCoro::Task<> shootMainShell() {
        // The cast relies on mainScreen returning a DesktopMainScreen.
        auto* shell = static_cast<DesktopMainScreen*>(DesktopRoutes::mainScreen());
        m_window->navigator()->replaceAll(shell);
        co_await sleepOnEventLoop(pageSettle);
        save(QStringLiteral("main_shell"));
        // Without an extra wait, the switch to the notifications tab would be saved before its
        // content loads.
        shell->selectTab(MainPage::Notifications);
        co_await sleepOnEventLoop(pageSettle);
        save(QStringLiteral("main_shell_notifications"));
    }

    // The home page in each connection state, the open server panel and the servers page, with a server chosen.
    // The states are fed through the controller's stage intake, as the engine would.
    QCoro::Task<> shootHomeAndServers() {
        HomeController* home = m_context.registry.find<HomeController>();
        if (!home)
            co_return;
        ConnectionController& connection = home->connection();
        // Fetches the list when none is loaded and gives up when it is still empty afterwards.
        if (connection.servers().empty())
            co_await connection.getServers();
        if (connection.servers().empty())
            co_return;
        if (!connection.selectedServer()) {
            // With no server chosen, the first one is stored as JSON in the preference and
            // updateVpnState is awaited so the controller picks it up; the home page would
            // otherwise show no server.
            m_context.preferences->write(PrefKey::selectedServer,
                                         QString::fromUtf8(connection.servers().front().toJson().toJsonText()));
            co_await connection.updateVpnState();
        }
        auto* shell = static_cast<DesktopMainScreen*>(DesktopRoutes::mainScreen());
        m_window->navigator()->replaceAll(shell);
        auto* homePage = qobject_cast<DesktopHomeScreen*>(shell->page(MainPage::Vpn));
        const std::pair<VpnStage, const char*> states[] = {{VpnStage::Disconnected, "home_idle"},
                                                           {VpnStage::Connecting, "home_connecting"},
                                                           {VpnStage::Connected, "home_connected"},
                                                           {VpnStage::KillSwitchActive, "home_kill_switch"}};
        // Each stage gets 300 ms to be drawn before it is saved.
        for (const auto& [stage, name] : states) {
            connection.onStage(stage);
            co_await sleepOnEventLoop(std::chrono::milliseconds(300));
            save(QString::fromLatin1(name));
        }
        // The panel and the servers page are shot while connected; the stage goes back to
        // Disconnected at the end, so later pages show an idle connection.
        connection.onStage(VpnStage::Connected);
        if (homePage) {
            homePage->openPanel();
            co_await sleepOnEventLoop(pageSettle);
            save(QStringLiteral("server_panel"));
            homePage->dismissPanel();
        }
        shell->selectTab(MainPage::Servers);
        co_await sleepOnEventLoop(pageSettle);
        save(QStringLiteral("servers"));
        connection.onStage(VpnStage::Disconnected);
    }

    QCoro::Task<> shootRoute(QString route, QString name, std::chrono::milliseconds settle) {
        QWidget* page = RouteTable::build(route);
        // build gives null for an unknown route, and then nothing is saved.
        if (!page)
            co_return;
        m_window->navigator()->replaceAll(page);
        co_await sleepOnEventLoop(settle);
        // A snack bar left by an earlier page would cover this one.
        if (SnackBar* bar = SnackBar::current(m_window); bar && route != QStringLiteral("change_pin_selection"))
            bar->dismiss();
        save(name);
    }

    // The multi-hop page as a user leaves it: two hops picked by clicking their rows, one after the other where
    // the pointer is, from an empty chain. A list that moved under the pointer would show the wrong second hop.
    QCoro::Task<> shootMultiHopAfterPicks() {
        // An empty chain first, so hops picked in an earlier pass are not already set.
        m_context.preferences->write(PrefKey::multiHopServers, QJsonArray());
        QWidget* page = RouteTable::build(QStringLiteral("multi_hop"));
        if (!page)
            co_return;
        m_window->navigator()->replaceAll(page);
        co_await sleepOnEventLoop(pageSettle);
        auto* list = page->findChild<QAbstractItemView*>(QStringLiteral("hopServerList"));
        // Needs at least three rows, since the picks are rows 0 and 2.
        if (!list || list->model()->rowCount() < 3) {
            std::fprintf(stderr, "The multi-hop page has no list of servers to pick from\n");
            co_return;
        }
        // Where the pointer goes for each pick is measured before the first click, as a user aims.
        const QPoint first = list->visualRect(list->model()->index(0, 0)).center();
        const QPoint second = list->visualRect(list->model()->index(2, 0)).center();
        // Each click gets 300 ms to take effect before the next one.
        for (const QPoint& at : {first, second}) {
            click(list->viewport(), at);
            co_await sleepOnEventLoop(std::chrono::milliseconds(300));
        }
        save(QStringLiteral("multi_hop"));
    }

    // A left press and release at the same point, sent straight to the widget and handled before
    // sendEvent returns; the release carries no held buttons, as a real one does.
    static void click(QWidget* widget, QPoint at) {
        const QPointF global = widget->mapToGlobal(QPointF(at));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &release);
    }

    // The settings' desktop card, scrolled into view.
    QCoro::Task<> shootDesktopSettings() {
        QWidget* page = RouteTable::build(QStringLiteral("settings"));
        m_window->navigator()->replaceAll(page);
        co_await sleepOnEventLoop(std::chrono::milliseconds(100));
        auto* body = page->findChild<QScrollArea*>();
        QWidget* section = page->findChild<QWidget*>(QStringLiteral("desktopSection"));
        // Scrolls until the desktop section is in view, with 24 pixels of space above and below
        // it; without either widget, the page is saved as it first shows.
        if (body && section)
            body->ensureWidgetVisible(section, 0, 24);
        co_await sleepOnEventLoop(std::chrono::milliseconds(100));
        save(QStringLiteral("settings_desktop"));
    }

    // The split-tunnelling page with an app and ranges listed, and a range being typed that is refused.
    QCoro::Task<> shootSplitTunnel() {
        // All three preferences are written before the page is built, so it shows an enabled split
        // tunnel with the app and the two ranges.
        m_context.preferences->write(PrefKey::splitTunnel, true);
        m_context.preferences->write(PrefKey::splitTunnelApps, QJsonArray{PictureApps::browser});
        m_context.preferences->write(PrefKey::splitTunnelRanges,
                                     QJsonArray{QStringLiteral("192.168.1.0/24"), QStringLiteral("2001:db8::/32")});
        QWidget* page = RouteTable::build(QStringLiteral("split_tunnel"));
        m_window->navigator()->replaceAll(page);
        co_await sleepOnEventLoop(std::chrono::milliseconds(100));
        if (auto* field = page->findChild<QLineEdit*>(QStringLiteral("rangeInput"))) {
            field->setFocus();
            field->setText(QStringLiteral("10.0.0.1/8"));
        }
        co_await sleepOnEventLoop(std::chrono::milliseconds(200));
        save(QStringLiteral("split_tunnel_filled"));
        // Removed again so later pages and the next theme's pass do not see them.
        for (QLatin1StringView key : {PrefKey::splitTunnel, PrefKey::splitTunnelApps, PrefKey::splitTunnelRanges})
            m_context.preferences->remove(key);
    }

    // The tray's icon and menu in each state of the connection.
    void shootTrayMenus() {
        // Unlike the home page, the stage is set directly with setVpnState and the picture comes
        // from the tray, not from the window; the state from before is restored at the end.
        HomeController* home = m_context.registry.find<HomeController>();
        if (!home)
            return;
        const std::pair<VpnStage, const char*> states[] = {{VpnStage::Disconnected, "tray_disconnected"},
                                                           {VpnStage::Connecting, "tray_connecting"},
                                                           {VpnStage::Connected, "tray_connected"},
                                                           {VpnStage::KillSwitchActive, "tray_blocking"}};
        const VpnStage before = home->connection().vpnState();
        for (const auto& [state, name] : states) {
            home->connection().setVpnState(state);
            saveImage(QString::fromLatin1(name), m_tray->picture());
        }
        home->connection().setVpnState(before);
    }

    // A long page scrolled to its end.
    QCoro::Task<> shootScrolledToEnd(QString route) {
        QWidget* page = RouteTable::build(route);
        m_window->navigator()->replaceAll(page);
        co_await sleepOnEventLoop(std::chrono::milliseconds(100));
        if (auto* body = page->findChild<QScrollArea*>())
            body->verticalScrollBar()->setValue(body->verticalScrollBar()->maximum());
        co_await sleepOnEventLoop(std::chrono::milliseconds(100));
        save(route + QStringLiteral("_end"));
    }

    // A two-entry PIN page at its confirm step, where the warning shows.
    QCoro::Task<> shootConfirmStep(QString route) {
        QWidget* page = RouteTable::build(route);
        m_window->navigator()->replaceAll(page);
        co_await sleepOnEventLoop(std::chrono::milliseconds(100));
        // Six digits in the PIN field take the page on to its confirm step; without the field, the
        // first step is saved.
        if (QWidget* field = page->findChild<QWidget*>(QStringLiteral("pinField"))) {
            for (const char digit : {'1', '2', '3', '4', '5', '6'}) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (digit - '0'), Qt::NoModifier, QString(QChar(digit)));
                QCoreApplication::sendEvent(field, &press);
            }
        }
        co_await sleepOnEventLoop(std::chrono::milliseconds(100));
        save(route + QStringLiteral("_confirm"));
    }

    // A fresh account on the demo service, so that the signed-in pages have data.
    QCoro::Task<bool> signIn() {
        // Registers a new user with a POST to api/user_registration and reads data.access_token
        // from the reply. A failed request or an unexpected body gives an empty token and false.
        // The reply is deleted when the coroutine ends.
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(QString::fromUtf8(BuildSettings::apiBaseUrl) + "api/user_registration"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const QJsonObject body{{"username", "screenshots"},
                               {"email", "screenshots@example.com"},
                               {"display_name", "Screenshots"},
                               {"password", "password123"},
                               {"device_id", m_context.services->device->machineId().value_or(QString())}};
        std::unique_ptr<QNetworkReply> reply(network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
        co_await replyFinished(reply.get());
        const QString token = QJsonDocument::fromJson(reply->readAll())
                                  .object()
                                  .value("data")
                                  .toObject()
                                  .value("access_token")
                                  .toString();
        if (token.isEmpty()) {
            std::fputs("no demo account could be made; signed-in pages are left out\n", stderr);
            co_return false;
        }
        // The token is written to the preferences, and updateHeader then makes the API client send
        // it with later requests.
        m_context.preferences->write(PrefKey::bearerToken, token);
        if (m_context.apiClient)
            m_context.apiClient->updateHeader(true);
        co_return true;
    }

    // The picture is the whole main window, including any dialog or snack bar shown over it.
    void save(const QString& name) { saveImage(name, m_window->grab()); }

    void saveImage(const QString& name, const QPixmap& picture) {
        // The folder follows the theme at the moment of saving; mkpath creates it on first use and
        // does nothing when it already exists.
        const QString folder = QDir(m_output).filePath(m_theme->isDarkMode() ? "dark" : "light");
        QDir().mkpath(folder);
        const QString file = QDir(folder).filePath(name + ".png");
        // A file that cannot be written is reported and not counted.
        if (picture.save(file))
            ++m_saved;
        else
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    }

    // Held by reference; main's context outlives the shooter.
    AppContext& m_context;
    QString m_output;
    MainWindow* m_window = nullptr;
    // Points at the tray that run registers, so the tray pictures can be taken from it directly.
    PictureTray* m_tray = nullptr;
    ThemeController* m_theme = nullptr;
    // Counts the files written, for the closing message.
    int m_saved = 0;
};

} // namespace

// The environment is set before QApplication exists, so the platform, the settings and the
// keychain all see the temporary home; QTemporaryDir removes that folder when main returns. The
// session bus is turned off, and animations are stopped so that no picture catches a transition
// half done. Without an argument, the pictures go to build/screenshots.
int main(int argc, char* argv[]) {
    // A private home: the user's own preferences and keychain are never touched.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KorvaneVPN"));
    QApplication::setOrganizationName(QStringLiteral("KorvaneVPN"));
    Animations::setEnabled(false);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("build/screenshots");

#if defined(KORVANE_HAVE_DEMO_SERVICE)
    demo::DemoService service;
    const QUrl base(QString::fromUtf8(BuildSettings::apiBaseUrl));
    // Listens on the host and port of the client's API base URL (port 80 when the URL gives none).
    // When that fails, the run goes on against whatever service answers there.
    if (!service.listen(QHostAddress(base.host()), static_cast<quint16>(base.port(80))))
        std::fputs("the demo service's port is taken; using the service already there\n", stderr);
#endif

    AppContext context;
    context.services = PlatformServices::makeSystem();
    // Made current before the shooter runs and cleared after exec returns.
    AppContext::setCurrent(&context);
    Shooter shooter(context, output);
#if defined(KORVANE_HAVE_DEMO_SERVICE)
    // Only set when the demo service is built in; the lambda holds the service by reference, and
    // the service lives until main returns.
    shooter.seedNotifications = [&service](const QString& userName) {
        service.pushNotification(userName, {{"title", "Welcome to KorvaneVPN"},
                                            {"body", "Your account is ready. Pick a server and connect."}});
        service.pushNotification(userName, {{"title", "New servers in Frankfurt"},
                                            {"body", "Three faster servers joined the catalogue this week."},
                                            {"action_url", "https://example.com/news"}});
    };
#endif
    // run starts from a zero-length timer, so it begins inside exec; the optional holds its task
    // for as long as the event loop runs.
    std::optional<QCoro::Task<>> running;
    QTimer::singleShot(0, &application, [&] { running.emplace(shooter.run()); });
    const int exitCode = QApplication::exec();
    AppContext::setCurrent(nullptr);
    return exitCode;
}
