// korvane-screenshots [output folder]: starts the client as the host would (offscreen, in a private home folder,
// against the demo service) and saves every registered page, the shared elements, a dialog and the snack bars,
// first light and then dark, to <output>/light and <output>/dark. Signed out first; then with a fresh demo
// account, what the splash leads to.
#include "main.h"
#include "app_context.h"
#include "build_settings.h"
#include "controller/pref_keys.h"
#include "controller/theme_controller.h"
#include "data/api/api_client.h"
#include "gallery_page.h"
#include "my_app.h"
#include "transition/animation_policy.h"
#include "utils/app_navigator.h"
#include "view/screens/desktop/desktop_main_screen.h"
#include "view/screens/desktop/desktop_routes.h"
#include "view/screens/route_table.h"
#include "view/widgets/consent_dialog.h"
#include "view/widgets/message_dialog.h"
#include "platform/url_launcher.h"
#include "view/widgets/my_snake_bar.h"

#if defined(KORVANE_HAVE_DEMO_SERVICE)
#include "demo/demo_service.h"
#endif

#include <QApplication>
#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <optional>

namespace {

constexpr std::chrono::milliseconds pageSettle{900};
constexpr std::chrono::milliseconds splashFlow{3000};

class Shooter {
public:
    Shooter(AppContext& context, QString output) : m_context(context), m_output(std::move(output)) {}

    QCoro::Task<> run() {
        registerAppRoutes();
        ClientStartup startup(m_context);
        if (!co_await startup.run()) {
            std::fputs("start-up failed\n", stderr);
            QCoreApplication::exit(1);
            co_return;
        }
        m_window = m_context.registry.find<MyApp>();
        // The offscreen screen is smaller than the window; the pictures show the window at its full size.
        m_window->setMinimumSize(MyApp::windowSize);
        m_window->resize(MyApp::windowSize);
        m_theme = m_context.registry.find<ThemeController>();
        for (bool dark : {false, true})
            co_await shootSignedOut(dark);
        for (bool dark : {false, true})
            co_await shootConsent(dark);
        if (co_await signIn()) {
            // Agreed once, so the splash leads on to the main screen.
            m_context.preferences->write(PrefKey::vpnDataConsentGiven, true);
            for (bool dark : {false, true}) {
                m_theme->setDarkMode(dark);
                co_await shootMainShell();
                co_await shootRoute(DesktopRoutes::splashName, QStringLiteral("signed_in_after_splash"), splashFlow);
            }
        }
        std::printf("Screenshots written to %s (%d files)\n", qPrintable(m_output), m_saved);
        QCoreApplication::exit(0);
    }

private:
    QCoro::Task<> shootSignedOut(bool dark) {
        m_theme->setDarkMode(dark);
        Navigator& navigator = *m_window->navigator();
        navigator.replaceAll(makeGalleryPage(dark));
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
        save(QStringLiteral("elements"));

        auto* dialog = new MessageDialog(QStringLiteral("Sign out"),
                                         QStringLiteral("You will need your password to sign in again."));
        dialog->addButton(QStringLiteral("Cancel"), false);
        dialog->addButton(QStringLiteral("Sign out"), true, true);
        QCoro::Task<QVariant> answer = navigator.showDialog(dialog);
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
        save(QStringLiteral("dialog"));
        dialog->dismiss();
        co_await std::move(answer);

        const std::pair<MySnakeBar::Kind, const char*> kinds[] = {
            {MySnakeBar::Kind::information, "snackbar_information"},
            {MySnakeBar::Kind::success, "snackbar_success"},
            {MySnakeBar::Kind::error, "snackbar_error"}};
        for (const auto& [kind, name] : kinds) {
            MySnakeBar* bar = MySnakeBar::show(m_window, kind, QStringLiteral("Connected"),
                                               QStringLiteral("Your traffic now goes through Frankfurt."));
            save(QString::fromLatin1(name));
            bar->dismiss();
        }

        for (const QString& route : RouteTable::names())
            co_await shootRoute(route, route,
                                route == DesktopRoutes::splashName ? std::chrono::milliseconds(300) : pageSettle);
        co_await shootRoute(DesktopRoutes::splashName, QStringLiteral("signed_out_after_splash"), splashFlow);
    }

    // The consent dialog over the main shell, with its box ticked and not.
    QCoro::Task<> shootConsent(bool dark) {
        m_theme->setDarkMode(dark);
        Navigator& navigator = *m_window->navigator();
        navigator.replaceAll(DesktopRoutes::mainScreen());
        auto* dialog = new ConsentDialog(*m_context.preferences, UrlLauncher::current());
        QCoro::Task<QVariant> answer = navigator.showDialog(dialog);
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
        save(QStringLiteral("consent_dialog"));
        dialog->dismiss();
        co_await std::move(answer);
    }

    QCoro::Task<> shootMainShell() {
        auto* shell = static_cast<DesktopMainScreen*>(DesktopRoutes::mainScreen());
        m_window->navigator()->replaceAll(shell);
        co_await QCoro::sleepFor(pageSettle);
        save(QStringLiteral("main_shell"));
        shell->selectTab(MainPage::Notifications);
        co_await QCoro::sleepFor(pageSettle);
        save(QStringLiteral("main_shell_notifications"));
    }

    QCoro::Task<> shootRoute(QString route, QString name, std::chrono::milliseconds settle) {
        QWidget* page = RouteTable::build(route);
        if (!page)
            co_return;
        m_window->navigator()->replaceAll(page);
        co_await QCoro::sleepFor(settle);
        save(name);
    }

    // A fresh account on the demo service, so that the signed-in pages have data.
    QCoro::Task<bool> signIn() {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(QString::fromUtf8(BuildSettings::apiBaseUrl) + "api/user_registration"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const QJsonObject body{{"username", "screenshots"},
                               {"email", "screenshots@example.com"},
                               {"display_name", "Screenshots"},
                               {"password", "password123"},
                               {"device_id", m_context.services->device->machineId().value_or(QString())}};
        std::unique_ptr<QNetworkReply> reply(
            co_await network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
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
        m_context.preferences->write(PrefKey::bearerToken, token);
        if (m_context.apiClient)
            m_context.apiClient->updateHeader(true);
        co_return true;
    }

    void save(const QString& name) {
        const QString folder = QDir(m_output).filePath(m_theme->isDarkMode() ? "dark" : "light");
        QDir().mkpath(folder);
        const QString file = QDir(folder).filePath(name + ".png");
        if (m_window->grab().save(file))
            ++m_saved;
        else
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    }

    AppContext& m_context;
    QString m_output;
    MyApp* m_window = nullptr;
    ThemeController* m_theme = nullptr;
    int m_saved = 0;
};

} // namespace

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
    if (!service.listen(QHostAddress(base.host()), static_cast<quint16>(base.port(80))))
        std::fputs("the demo service's port is taken; using the service already there\n", stderr);
#endif

    AppContext context;
    context.services = PlatformServices::makeSystem();
    AppContext::setCurrent(&context);
    Shooter shooter(context, output);
    std::optional<QCoro::Task<>> running;
    QTimer::singleShot(0, &application, [&] { running.emplace(shooter.run()); });
    const int exitCode = QApplication::exec();
    AppContext::setCurrent(nullptr);
    return exitCode;
}
