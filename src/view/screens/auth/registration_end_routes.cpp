// The registration's last two pages, after the duress PIN: the recovery phrase, then the two-factor setup.

#include "view/screens/auth/auth_routes.h"

#include "controller/app_lock_pause.h"
#include "controller/account_controller.h"
#include "controller/recovery_phrase_saver.h"
#include "controller/two_factor_controller.h"
#include "platform/file_picker.h"
#include "view/transition/fade_screen_transition.h"
#include "view/navigation/navigator.h"
#include "platform/clipboard_guard.h"
#include "view/screens/auth/recovery_phrase_screen.h"
#include "view/screens/auth/setup_2fa_screen.h"
#include "view/screens/desktop/desktop_routes.h"
#include "view/screens/route_context.h"

namespace {
ClipboardGuard& clipboard() {
    AppContext& app = RouteContext::app();
    return ClipboardGuard::in(app.registry, *app.services->clock);
}

// Both pages come on top of the one before with a short fade, so "Back" returns to it.
void openOnTop(QWidget* page) {
    if (Navigator* navigator = appNavigatorKey.navigator())
        navigator->open(page, FadeScreenTransition(false));
    else
        delete page;
}
} // namespace

QWidget* AuthRoutes::recoveryPhrase(const QString& phrase) {
    AppContext& app = RouteContext::app();
    return new RecoveryPhraseScreen(
        phrase, RecoveryPhraseSaver(*app.services->environment, FilePicker::current(), clipboard()), clipboard(),
        AppLockPause(*app.preferences), [] { openOnTop(AuthRoutes::setup2fa()); });
}

QWidget* AuthRoutes::setup2fa() {
    AppContext& app = RouteContext::app();
    AccountController& account = RouteContext::controller<AccountController>();
    return new Setup2FAScreen(
        RouteContext::controller<TwoFactorController>(), [&account] { return account.getUsers(); }, clipboard(),
        AppLockPause(*app.preferences),
        [] {
            if (Navigator* navigator = appNavigatorKey.navigator())
                navigator->replaceAll(DesktopRoutes::mainScreen());
        });
}

void AuthRoutes::continueRegistrationAfterDuressPin(Navigator& navigator, const std::optional<QString>& phrase) {
    // The duress PIN is saved: its page is replaced, so "Back" cannot send it again with the PIN still typed in.
    navigator.open(phrase ? recoveryPhrase(*phrase) : setup2fa(), FadeScreenTransition(true));
}
