// Process entry of KorvaneVPN: one copy per user, then the client's start-up inside the main window.
#include "controller/app_context.h"
#include "host_platform.h"
#include "app/main.h"
#include "app/main_window.h"
#include "service/engine/vpn_engine.h"
#include "platform/login_item.h"
#include "core/log.h"
#include "core/log_file.h"

#include <QApplication>
#include <QCoroSignal>
#include <QCoroTask>
#include <QDir>
#include <QTimer>

#include <optional>

namespace {

// The entry-point arguments, as the client would see them: each one after the program path, in UTF-8.
QByteArrayList entryPointArguments() {
    QByteArrayList arguments;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i)
        arguments.append(all[i].toUtf8());
    return arguments;
}

// A window that is never exposed (a locked desktop, say) must not hold start-up back for long.
constexpr std::chrono::milliseconds firstFrameLimit{1000};

QCoro::Task<> startClient(InstanceGuard& guard, std::unique_ptr<AppContext>& context) {
    if (co_await guard.handOffToRunningCopy()) {
        QCoreApplication::exit(0);
        co_return;
    }
    context = std::make_unique<AppContext>();
    AppContext::setCurrent(context.get());
    // The window with the splash's look is the first frame; every slow step of start-up comes after it.
    MainWindow& window = context->registry.put(std::make_unique<MainWindow>(), true);
    window.applyWindowSettings();
    // Started at login, the window may stay hidden; start-up shows it once the preferences say whether.
    if (!QCoreApplication::arguments().contains(LoginItem::startedAtLoginArgument)) {
        window.showLaunchScreen();
        co_await qCoro(&window, &MainWindow::firstFrameDrawn, firstFrameLimit);
    }
    context->services = PlatformServices::makeSystem();
    // The log a diagnostics report quotes, in the app's data folder.
    const QString dataDir = context->services->environment->appDataDir();
    QDir().mkpath(dataDir);
    LogFile::install(QDir(dataDir).filePath(LogFile::fileName));
    ClientStartup startup(*context);
    co_await startup.run();
    guard.serve(window);
    decorateMainWindow(window);
    logEvent("Host", QStringLiteral("Main window ready"));
}

} // namespace

int main(int argc, char* argv[]) {
    std::unique_ptr<InstanceGuard> guard = makeInstanceGuard();
    prepareHostProcess();
    QApplication application(argc, argv);
    displayConnected();
    QApplication::setApplicationName(QStringLiteral("KorvaneVPN"));
    QApplication::setOrganizationName(QStringLiteral("KorvaneVPN"));
    application.setProperty("entryPointArguments", QVariant::fromValue(entryPointArguments()));

    std::unique_ptr<AppContext> context;
    std::optional<QCoro::Task<>> running;
    // Started from the event loop, so that an early exit() is not lost before exec() runs.
    QTimer::singleShot(0, &application, [&] { running.emplace(startClient(*guard, context)); });
    const int exitCode = QApplication::exec();
    VpnEngine::install(nullptr); // it uses the context's seams, which go next
    AppContext::setCurrent(nullptr);
    return exitCode;
}
