// What the client's X11 transport costs where it costs the most: a whole-window animation. The client sends its
// repaints through the X socket instead of Qt's default shared image, which spares a round trip to the server
// before each small repaint (the running time, once a second: bench_startup --idle). This measures the other side
// of that choice: a window repainted whole at 60 frames a second for five seconds, at the client's size and at
// twice it, alternately with each transport, under an Xvfb of its own.
//
//   bench_x11_repaint [--pairs N]  N alternated pairs (5 by default): medians of the CPU the animating program and
//                                  the X server used together, per transport, and the lines
//                                  "animation_cpu_ratio_socket_1x" and "animation_cpu_ratio_socket_2x" (socket over
//                                  shared image), with the frames drawn beside them.
//   bench_x11_repaint --animate W H
//                                  the animating program: a W x H window, repainted whole every 16 ms for 5 s after
//                                  a second's rest; it prints "frames F cpu_ms C" and ends.
#include "virtual_display.h"

#include <QApplication>
#include <QPainter>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int frameMs = 16;
constexpr int restMs = 1000;
constexpr int animateMs = 5000;
const char* const socketSwitch = "QT_XCB_NO_MITSHM";

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double ownCpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

/// A process's user and system time so far, from /proc, in ms.
double processCpuMs(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which may hold blanks, start past its closing parenthesis.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) * 1e3 / double(::sysconf(_SC_CLK_TCK));
}

class WholeRepaint : public QWidget {
public:
    int frames = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromHsv((frames * 7) % 360, 160, 220));
        painter.drawText(rect(), Qt::AlignCenter, QString::number(frames));
        ++frames;
    }
};

int animate(int argc, char* argv[], int width, int height) {
    QApplication application(argc, argv);
    WholeRepaint window;
    window.resize(width, height);
    window.show();
    QTimer frame;
    frame.setTimerType(Qt::PreciseTimer);
    QObject::connect(&frame, &QTimer::timeout, &window, qOverload<>(&QWidget::update));
    double startCpuMs = 0;
    int startFrames = 0;
    QTimer::singleShot(restMs, &window, [&] {
        startCpuMs = ownCpuMs();
        startFrames = window.frames;
        frame.start(frameMs);
    });
    QTimer::singleShot(restMs + animateMs, &window, [&] {
        out() << "frames " << window.frames - startFrames << " cpu_ms " << ownCpuMs() - startCpuMs << Qt::endl;
        QApplication::quit();
    });
    return QApplication::exec();
}

struct Run {
    double cpuMs = 0;
    int frames = 0;
};

/// One animation on `display`; its CPU and the X server's over the same time, together.
std::optional<Run> runOnce(const VirtualDisplay& display, QSize size, bool socket) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (socket)
        environment.insert(QString::fromLatin1(socketSwitch), QStringLiteral("1"));
    else
        environment.remove(QString::fromLatin1(socketSwitch));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--animate"), QString::number(size.width()), QString::number(size.height())});
    if (!child.waitForStarted())
        return std::nullopt;
    // The server's time is taken over the animation only, as the child takes its own.
    QThread::msleep(restMs);
    const double serverBefore = processCpuMs(display.pid());
    if (!child.waitForFinished(restMs + animateMs + 20000))
        return std::nullopt;
    const double serverMs = processCpuMs(display.pid()) - serverBefore;
    const QList<QByteArray> words = child.readAllStandardOutput().simplified().split(' ');
    if (words.size() < 4 || words[0] != "frames")
        return std::nullopt;
    return Run{words[3].toDouble() + serverMs, words[1].toInt()};
}

bool compare(const VirtualDisplay& display, QSize size, const char* label, int pairs) {
    std::vector<double> sharedMs, socketMs, sharedFrames, socketFrames;
    for (int pair = 0; pair < pairs; ++pair) {
        std::optional<Run> shared, socket;
        // Alternated, so that neither always runs second.
        for (const bool socketFirst : {pair % 2 == 1, pair % 2 == 0}) {
            (socketFirst ? socket : shared) = runOnce(display, size, socketFirst);
            if (!(socketFirst ? socket : shared)) {
                out() << "the animating program did not report; skipped " << label << Qt::endl;
                return false;
            }
        }
        sharedMs.push_back(shared->cpuMs);
        socketMs.push_back(socket->cpuMs);
        sharedFrames.push_back(shared->frames);
        socketFrames.push_back(socket->frames);
    }
    const double shared = median(sharedMs), socket = median(socketMs);
    out() << size.width() << "x" << size.height() << ", " << pairs << " alternated pairs, medians over "
          << animateMs / 1000 << " s at 60 frames a second (program and X server together):\n"
          << "  shared image: " << shared << " ms CPU, " << median(sharedFrames) << " frames\n"
          << "  socket:       " << socket << " ms CPU, " << median(socketFrames) << " frames\n"
          << "animation_cpu_ms_shared_" << label << " " << shared << "\n"
          << "animation_cpu_ms_socket_" << label << " " << socket << "\n"
          << "animation_cpu_ratio_socket_" << label << " " << (shared > 0 ? socket / shared : 0) << Qt::endl;
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    for (int at = 1; at + 2 < argc; ++at) {
        if (qstrcmp(argv[at], "--animate") == 0)
            return animate(argc, argv, QByteArray(argv[at + 1]).toInt(), QByteArray(argv[at + 2]).toInt());
    }
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype pairsAt = arguments.indexOf(QStringLiteral("--pairs"));
    const int pairs = pairsAt >= 0 ? std::max(1, arguments.value(pairsAt + 1).toInt()) : 5;
    out().setRealNumberNotation(QTextStream::FixedNotation);
    out().setRealNumberPrecision(2);
    const VirtualDisplay display(QStringLiteral("2560x1600x24"));
    if (display.name().isEmpty()) {
        out() << "no Xvfb could be started; nothing measured" << Qt::endl;
        return 1;
    }
    const bool measured =
        compare(display, QSize(1000, 720), "1x", pairs) && compare(display, QSize(2000, 1440), "2x", pairs);
    return measured ? 0 : 1;
}
