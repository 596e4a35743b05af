// Peak memory from start to the main window, with the web engine left until a web page is first shown (how the
// client runs) and with it loaded before the main window (what building it into the program would cost), and
// after the first web page. Each figure comes from a fresh process; prints kB of peak resident memory (VmHWM).
#include "view/shell_world.h"

#include "view/screens/products/web_page_view.h"
#include "view/web/web_engine_loader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <cstdio>

namespace {

// Returns the first number after `key` in /proc/self/status, e.g. "VmHWM:   123456 kB" gives
// 123456; gives -1 if the file won't open or no line starts with the key.
qint64 statusValue(const QByteArray& key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// True once the web engine core library appears in this process's memory maps, so each figure also
// shows whether the engine was loaded.
bool engineMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

// Runs the event loop for about `ms` milliseconds, in slices of at most 20 ms, so the window can
// lay out and paint before memory is read.
void settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

int child(const QString& mode) {
    RecordingUrlLauncher links;
    // In eager mode the provider is asked for before any window exists; a null result ends the
    // child with 2 and no output, which the parent shows as "no figure".
    if (mode == QLatin1StringView("eager") && !WebEngineLoader::provider())
        return 2;
    ShellWorld world;
    world.signUp(QStringLiteral("bench"));
    world.navigator->push(world.makeMainScreen());
    world.show();
    settle(1500);
    // Each figure line is "<tag> <kB> <0|1>", the format that `figure` in main parses.
    std::printf("main %lld %d\n", statusValue("VmHWM:"), engineMapped() ? 1 : 0);
    // Only "page" mode goes on to show a web page, so only its run prints a "page" line.
    if (mode == QLatin1StringView("page")) {
        auto* page = new WebPageView(world.backend.url(QStringLiteral("page/faq")), links);
        world.navigator->push(page);
        settle(3000);
        std::printf("page %lld %d\n", statusValue("VmHWM:"), engineMapped() ? 1 : 0);
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    // The mode comes from argv[2], so argc must exceed 2; the offscreen platform lets the child
    // run without a display.
    if (argc > 2 && QByteArray(argv[1]) == "--child") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_LOGGING_RULES", "*.debug=false");
        QApplication app(argc, argv);
        return child(QString::fromLatin1(argv[2]));
    }
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // Starts this same program with "--child <mode>", waits up to two minutes and returns its
    // non-empty stdout lines, or none if it printed nothing.
    const auto run = [&](const char* mode) {
        QProcess process;
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QString::fromLatin1(mode)});
        process.waitForFinished(120000);
        return QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    };
    // Turns the line tagged `what` into text, e.g. "main 180000 0" gives "180000 kB (web engine
    // libraries mapped: no)".
    const auto figure = [](const QStringList& lines, const char* what) {
        for (const QString& line : lines) {
            const QStringList parts = line.split(u' ');
            if (parts.value(0) == QLatin1StringView(what))
                return QStringLiteral("%1 kB (web engine libraries mapped: %2)")
                    .arg(parts.value(1),
                         parts.value(2) == QLatin1StringView("1") ? QStringLiteral("yes") : QStringLiteral("no"));
        }
        return QStringLiteral("no figure");
    };
    // The "page" run supplies both the lazy main-window figure and the after-page figure, so two
    // child processes cover three lines.
    const QStringList lazy = run("page");
    const QStringList eager = run("eager");
    out << "Peak memory from start to the main window (VmHWM):\n";
    out << "  web engine loaded on first page (as shipped):   " << figure(lazy, "main") << '\n';
    out << "  web engine loaded at start (as if linked in):   " << figure(eager, "main") << '\n';
    out << "  after the first web page (as shipped):          " << figure(lazy, "page") << '\n';
    return 0;
}
