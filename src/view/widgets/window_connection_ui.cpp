#include "view/widgets/window_connection_ui.h"

#include "view/widgets/consent_dialog_prompt.h"
#include "view/widgets/snack_bar.h"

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
    SnackBar::showSnakeBar(m_window, title, message);
}
