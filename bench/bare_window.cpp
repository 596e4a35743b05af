// The yardstick for bench_startup: a bare Qt Widgets program that opens a 1000x720 window and says on stderr when
// its first frame has been drawn, the same way the client does. It then idles until it is ended.
#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace {

class FirstFrameReporter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(watched);
        if (window && event->type() == QEvent::Expose && window->isExposed()) {
            window->removeEventFilter(this);
            // Queued, so that it runs once the expose has been painted and flushed.
            QMetaObject::invokeMethod(
                this,
                [] {
                    std::fputs("[Bare] First frame drawn\n", stderr);
                    std::fflush(stderr);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(1000, 720);
    window.show();
    FirstFrameReporter reporter;
    window.windowHandle()->installEventFilter(&reporter);
    return QApplication::exec();
}
