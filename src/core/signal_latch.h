#pragma once
// Lets a coroutine wait for "whichever of several signals comes first": connect them all to release().

#include <QCoroSignal>
#include <QObject>

class SignalLatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isReleased() const { return m_released; }
    void release() {
        if (m_released)
            return;
        m_released = true;
        emit released();
    }
    /// Completes at once when already released.
    QCoro::Task<> wait() {
        if (!m_released)
            co_await qCoro(this, &SignalLatch::released);
    }

signals:
    void released();

private:
    bool m_released = false;
};
