#pragma once
// Says on stderr when a floor program's window has drawn its first frame, the way the client says it, so that
// bench_startup times every program to the same moment.
#include <QEvent>
#include <QObject>
#include <QWindow>

#include <cstdio>

class FirstFrameReporter : public QObject {
public:
    /// `line` is written once, e.g. "[Bare] First frame drawn\n".
    explicit FirstFrameReporter(const char* line) : m_line(line) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(watched);
        if (window && event->type() == QEvent::Expose && window->isExposed()) {
            window->removeEventFilter(this);
            // Queued, so that it runs once the expose has been painted and flushed.
            QMetaObject::invokeMethod(
                this,
                [line = m_line] {
                    std::fputs(line, stderr);
                    std::fflush(stderr);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const char* m_line;
};
