// korvane-tunnel-helper: the root side of the Linux tunnel. See docs/linux-tunnel.md.

#include "command_runner.h"
#include "helper_options.h"
#include "helper_service.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QtDebug>

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

/// Ends the event loop also when called before it runs (an answer that needed no waiting).
void exitWith(int code) {
    // QCoreApplication::exit() has no effect before exec() starts the loop, so the call is queued
    // and runs from inside the loop.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

QCoro::Task<> run(HelperService& service, const HelperOptions& options) {
    if (options.restoreInternet) {
        const QString refusal = co_await service.restoreInternet();
        if (!refusal.isEmpty())
            qCritical().noquote() << "[Helper] Not restored:" << refusal;
        // Restore mode does one pass and exits: 0 when restored, 1 when refused.
        exitWith(refusal.isEmpty() ? 0 : 1);
        co_return;
    }
    const QString error = co_await service.start();
    if (!error.isEmpty()) {
        qCritical().noquote() << "[Helper]" << error;
        // On success nothing exits; the loop keeps serving until a stop signal arrives.
        exitWith(1);
    }
}

QCoro::Task<> stop(HelperService& service) {
    co_await service.shutDown();
    exitWith(0);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvane-tunnel-helper"));
    auto parsed = parseHelperOptions(QCoreApplication::arguments());
    if (auto* message = std::get_if<QString>(&parsed)) {
        QTextStream(stderr) << *message << '\n';
        // A usage message is treated as a help request and exits 0; any other parse error exits 2.
        return message->startsWith(QLatin1String("Usage")) ? 0 : 2;
    }
    const HelperOptions options = std::get<HelperOptions>(parsed);
    if (::geteuid() != 0) {
        QTextStream(stderr) << "korvane-tunnel-helper must run as root\n";
        return 1;
    }

    // SIGTERM and SIGINT end the helper through the event loop, so the tunnel is taken down first.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // The signals must be blocked before signalfd takes them; otherwise their default action ends
    // the process without the tear-down.
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    const int signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK);

    ProcessCommandRunner runner;
    HelperService service(options, runner);
    QSocketNotifier signalNotifier(signalFd, QSocketNotifier::Read);
    bool stopping = false;
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &service, [&] {
        signalfd_siginfo info{};
        // Drains every queued signal record, so the read notifier does not fire again for signals
        // already seen.
        while (::read(signalFd, &info, sizeof(info)) == sizeof(info)) {
        }
        // A second signal while shutDown is still running is ignored, so the tear-down runs only
        // once.
        if (!stopping) {
            stopping = true;
            stop(service);
        }
    });
    // run() only starts here; its awaits resume once exec() runs the loop.
    run(service, options);
    return QCoreApplication::exec();
}
