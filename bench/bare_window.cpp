// The yardstick for bench_startup: a bare Qt Widgets program that opens a 1000x720 window and says on stderr when
// its first frame has been drawn, the same way the client does. It then idles until it is ended.
#include "first_frame_reporter.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(1000, 720);
    window.show();
    FirstFrameReporter reporter("[Bare] First frame drawn\n");
    window.windowHandle()->installEventFilter(&reporter);
    return QApplication::exec();
}
