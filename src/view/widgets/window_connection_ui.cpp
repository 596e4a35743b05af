#include "view/widgets/window_connection_ui.h"

#include "view/widgets/consent_dialog_prompt.h"
#include "view/widgets/snack_bar.h"

#include <QEvent>
#include <QTimer>

WindowConnectionUi::WindowConnectionUi(QWidget* window) : m_window(window) {
    if (m_window)
        m_window->installEventFilter(this);
}

QCoro::Task<bool> WindowConnectionUi::ensureConsent() {
    // Without a window there is nobody to ask: the connect goes on and the question waits.
    if (!m_window || !m_window->isVisible())
        co_return co_await m_headless.ensureConsent();
    co_return co_await ConsentDialogPrompt::ensureConsentForClient();
}

void WindowConnectionUi::showSnackBar(const QString& title, const QString& message, Millis duration) {
    // Snack bars have one fixed showing time; the wish for another is not honoured.
    if (!m_window) {
        m_headless.showSnackBar(title, message, duration);
        return;
    }
    if (!m_window->isVisible()) {
        m_headless.showSnackBar(title, message, duration);
        m_waiting = Message{title, message};
        return;
    }
    SnackBar::showSnakeBar(m_window, title, message);
}

bool WindowConnectionUi::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Show && m_waiting) {
        // After the show has run its course, so that the snack bar is placed on the window as it is now.
        QTimer::singleShot(0, this, [this] {
            if (!m_window || !m_window->isVisible() || !m_waiting)
                return;
            const Message message = *std::exchange(m_waiting, std::nullopt);
            SnackBar::showSnakeBar(m_window, message.title, message.text);
        });
    }
    return QObject::eventFilter(watched, event);
}
