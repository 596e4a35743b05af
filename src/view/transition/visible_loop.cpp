#include "view/transition/visible_loop.h"

#include "view/transition/animation_policy.h"
#include "view/navigation/navigator.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QVariantAnimation>
#include <QWidget>

VisibleLoop::VisibleLoop(QWidget* owner, std::chrono::milliseconds period)
    : QObject(owner), m_owner(owner), m_turn(new QVariantAnimation(this)) {
    m_turn->setStartValue(0);
    m_turn->setEndValue(360);
    m_turn->setDuration(int(period.count()));
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this, period] {
        // From one clock for the whole process, so that a spinner that takes over from another (the launch
        // screen's, then the splash's) goes on where the first one was.
        static const QElapsedTimer since = [] {
            QElapsedTimer timer;
            timer.start();
            return timer;
        }();
        m_angle = int(since.elapsed() % period.count() * 360 / period.count());
        emit angleChanged(m_angle);
    });
    m_owner->installEventFilter(this);
    followPlacement();
    reconsider();
}

void VisibleLoop::setWanted(bool wanted) {
    m_wanted = wanted;
    reconsider();
}

bool VisibleLoop::isRunning() const {
    return m_turn->state() == QAbstractAnimation::Running;
}

bool VisibleLoop::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == m_owner) {
            // Shown again, it may sit in another window or navigator than before.
            followPlacement();
            reconsider();
        }
        break;
    case QEvent::WindowStateChange:
        if (watched == m_window)
            reconsider();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void VisibleLoop::followPlacement() {
    QWidget* window = m_owner->window();
    if (window != m_window) {
        if (m_window && m_window != m_owner)
            m_window->removeEventFilter(this);
        m_window = window;
        if (m_window != m_owner)
            m_window->installEventFilter(this);
    }
    Navigator* navigator = Navigator::of(m_owner);
    if (navigator != m_navigator) {
        if (m_navigator)
            disconnect(m_navigator, nullptr, this, nullptr);
        m_navigator = navigator;
        if (m_navigator)
            connect(m_navigator, &Navigator::stackChanged, this, &VisibleLoop::reconsider);
    }
}

bool VisibleLoop::isSeen() const {
    if (!m_owner->isVisible() || (m_window && m_window->isMinimized()))
        return false;
    if (!m_navigator)
        return true;
    // Uncovered only inside the top entry: the page on top, or the card of the dialog on top.
    const QWidget* top = m_navigator->top();
    for (const QWidget* widget = m_owner; widget; widget = widget->parentWidget()) {
        if (widget == top)
            return true;
    }
    return false;
}

void VisibleLoop::reconsider() {
    const bool run = m_wanted && Animations::enabled() && isSeen();
    if (run == isRunning())
        return;
    if (run)
        m_turn->start();
    else
        m_turn->stop();
    emit runningChanged(run);
}
