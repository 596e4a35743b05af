// The yardstick for bench_startup's connected idle run: a bare Qt Widgets window the size of bench_bare_window with a
// label whose text changes once a second, as any client showing a running time must do at the least. It says on
// stderr when its first frame has been drawn, then runs until it is ended.
#include "first_frame_reporter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

QString runningTime(qint64 ms) {
    return QTime(0, 0).addMSecs(int(ms)).toString(QStringLiteral("hh:mm:ss"));
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Clock window"));
    window.resize(1000, 720);
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(runningTime(0), &window);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    QElapsedTimer since;
    since.start();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, label, [&] { label->setText(runningTime(since.elapsed())); });
    tick.start(1000);
    window.show();
    FirstFrameReporter reporter("[Clock] First frame drawn\n");
    window.windowHandle()->installEventFilter(&reporter);
    return QApplication::exec();
}
