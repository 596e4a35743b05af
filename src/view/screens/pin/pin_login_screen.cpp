/*
 * Runs the PIN lock page: each completed entry is verified through the PIN controller, and the
 * result unlocks, counts a wrong attempt, or deletes the account. Verifying and deleting run under
 * a progress overlay while m_checking drops further entries. An unlock refreshes the user in the
 * background, clears the skip flag after the grace period, and then removes this page or replaces
 * the stack with the main screen, according to the mode. The duress PIN and the last allowed wrong
 * PIN both wipe the client and replace the stack with the sign-in page.
 */
#include "view/screens/pin/pin_login_screen.h"

#include "controller/account_controller.h"
#include "controller/pin_controller.h"
#include "view/navigation/navigator.h"
#include "core/clock.h"
#include "core/detached_task.h"
#include "view/screens/auth/auth_routes.h"
#include "view/screens/desktop/desktop_routes.h"
#include "view/widgets/snack_bar.h"
#include "view/widgets/page_parts.h"
#include "view/widgets/pin_field.h"
#include "view/widgets/progress_overlay.h"

#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Time after an unlock during which the skip flag stays set, 3000 ms.
constexpr Millis unlockGrace{3000};
}

PinLoginScreen::PinLoginScreen(PinController& pins, AccountController& account, Clock& clock, PinLockMode mode,
                               QWidget* parent)
    : PinPage(Options().withFooter().notDismissible(), QStringLiteral("lock"), parent), m_pins(pins),
      m_account(account), m_clock(clock), m_mode(mode) {
    setObjectName(QStringLiteral("pinLoginScreen"));
    setTexts(tr("Enter Your PIN"), tr("Enter your 6-digit PIN to continue"));
    QToolButton* withUserName = PageParts::link(tr("Login with Username"), content());
    withUserName->setObjectName(QStringLiteral("loginWithUsername"));
    connect(withUserName, &QToolButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->replace(AuthRoutes::login());
    });
    extras()->addWidget(withUserName, 0, Qt::AlignHCenter);
}

void PinLoginScreen::showEvent(QShowEvent* event) {
    PinPage::showEvent(event);
    // Set again on every showing, not only the first.
    m_pins.setSkipPinCheck(true);
}

void PinLoginScreen::pinCompleted(const QString& pin) {
    // Entries completed while a verify or a deletion is pending are ignored.
    if (m_checking)
        return;
    verifyPin(pin);
}

QCoro::Task<> PinLoginScreen::verifyPin(QString pin) {
    QPointer<PinLoginScreen> self(this);
    m_checking = true;
    QPointer<ProgressOverlay> overlay = ProgressOverlay::open(this);
    const Outcome<PinVerification> verified = co_await m_pins.pinVerify(pin);
    if (!self)
        co_return;
    ProgressOverlay::close(overlay);
    m_checking = false;
    // Any failed verify, a wrong PIN or a failed request alike, counts as a wrong attempt.
    if (!verified.succeeded()) {
        countWrongAttempt();
        co_return;
    }
    if (verified.value().isDuress) {
        m_checking = true;
        QPointer<ProgressOverlay> deleting = ProgressOverlay::open(this, tr("Deleting account..."), &Theme::error);
        const Outcome<> deleted = co_await m_account.deleteAccount(pin);
        ProgressOverlay::close(deleting);
        if (!self)
            co_return;
        m_checking = false;
        if (!deleted.succeeded()) {
            // Nothing is wiped; the attempt counts like a wrong PIN.
            countWrongAttempt();
            co_return;
        }
        m_account.wipeAllData();
        goToSignIn(tr("Account Deleted"), tr("Your account has been permanently deleted."));
        co_return;
    }
    // The user refresh runs detached under the label "PIN"; unlocking does not wait for it.
    startDetached("PIN", m_account.getUsers());
    unlocked();
}

void PinLoginScreen::unlocked() {
    PinController& pins = m_pins;
    // The lambda captures the controller rather than this page and uses it as the context object,
    // so the reset does not depend on this page still existing.
    m_clock.singleShot(unlockGrace, &pins, [&pins] { pins.setSkipPinCheck(false); });
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    // Lock mode uncovers the window by removing only this page; gate mode replaces the whole stack
    // with the main screen.
    if (m_mode == PinLockMode::lock)
        navigator->remove(this);
    else
        navigator->replaceAll(DesktopRoutes::mainScreen());
}

void PinLoginScreen::countWrongAttempt() {
    // The count belongs to this page object and starts at 0; with maxAttempts 10, the ninth wrong
    // entry reports 1 attempt remaining and the tenth signs out and wipes.
    ++m_wrongAttempts;
    resetField();
    if (m_wrongAttempts < maxAttempts) {
        SnackBar::showSnakeBar(this, tr("Incorrect PIN"),
                               tr("Please try again. %1 attempts remaining.").arg(maxAttempts - m_wrongAttempts));
        return;
    }
    m_account.logOut();
    m_account.wipeAllData();
    goToSignIn(tr("Locked Out"), tr("Maximum PIN attempts exceeded. Please log in again."));
}

void PinLoginScreen::goToSignIn(const QString& title, const QString& message) {
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    // The message is shown on the navigator rather than on this page, which replaceAll takes off
    // the stack.
    SnackBar::showSnakeBar(navigator, title, message);
    navigator->replaceAll(AuthRoutes::login());
}
