/*
 * Runs a three-step PIN change: verify the current PIN, enter a new one, then confirm it with a
 * warning acknowledged. ChangePinFlow holds the step, the back action and a busy flag that blocks
 * input while a call runs. ChangePinScreen and ChangeDuressPinScreen supply the texts and their
 * own finish(). Each server call shows a progress overlay and checks after the await that the page
 * still exists.
 */
#include "view/screens/pin/change_pin_screen.h"

#include "controller/pin_controller.h"
#include "view/screens/pin/warning_box.h"
#include "view/widgets/acknowledge_check.h"
#include "view/widgets/snack_bar.h"
#include "view/widgets/pin_field.h"
#include "view/widgets/progress_overlay.h"

#include <QPointer>
#include <QVBoxLayout>

ChangePinFlow::ChangePinFlow(PinController& pins, const Texts& texts, const QString& icon, QWidget* parent)
    : PinPage(Options().titled(texts.barTitle).withBackButton().withFooter(), icon, parent), m_pins(pins),
      m_texts(texts), m_warning(WarningBox::make(texts.warningTitle, texts.warningText, texts.checkboxText,
                                                 &m_acknowledge, content())) {
    extras()->addWidget(m_warning);
    // Back is ignored while a call runs. From step 0 it leaves the page; from any later step it
    // goes back one step, so from step 2 it returns to step 1 and drops the confirmation.
    setBackAction([this] {
        if (m_busy)
            return;
        if (m_step == 0)
            leave();
        else
            goToStep(m_step - 1);
    });
    goToStep(0);
}

void ChangePinFlow::goToStep(int step) {
    m_step = step;
    // The step returned to starts empty; a verified current PIN is kept.
    if (step <= 1)
        m_confirmation.clear();
    if (step <= 0)
        m_new.clear();
    // The box is unticked on every step change, so after being sent back the user must tick it
    // again.
    m_acknowledge->setChecked(false);
    m_warning->setVisible(step == 2);
    // The step indexes the three titles and texts, so it must be between 0 and 2.
    setTexts(m_texts.stepTitles[step], m_texts.stepTexts[step]);
    resetField();
}

void ChangePinFlow::pinCompleted(const QString& pin) {
    // A PIN completed while a call runs is dropped.
    if (m_busy)
        return;
    switch (m_step) {
    case 0:
        run(verifyCurrent(pin));
        return;
    case 1:
        m_new = pin;
        goToStep(2);
        return;
    // Step 2, the confirmation step.
    default:
        if (!m_acknowledge->isChecked()) {
            SnackBar::showErrorSnakeBar(this, tr("Acknowledgment Required"), m_texts.noAcknowledgement);
            // Without the acknowledgement the entered PIN is discarded and the step stays the
            // same.
            resetField();
            return;
        }
        m_confirmation = pin;
        run(finish());
        return;
    }
}

QCoro::Task<> ChangePinFlow::run(QCoro::Task<> task) {
    QPointer<ChangePinFlow> self(this);
    // The busy flag covers the whole task. It is cleared only if the page still exists afterwards.
    m_busy = true;
    co_await std::move(task);
    if (self)
        m_busy = false;
}

QCoro::Task<> ChangePinFlow::verifyCurrent(QString pin) {
    QPointer<ChangePinFlow> self(this);
    QPointer<ProgressOverlay> overlay = ProgressOverlay::open(this);
    const Outcome<PinVerification> verified = co_await m_pins.pinVerify(pin);
    // The overlay is closed before the existence check. It is held through a QPointer, so it is
    // closed only if it still exists.
    ProgressOverlay::close(overlay);
    if (!self)
        co_return;
    if (!verified.succeeded()) {
        SnackBar::showSnakeBar(this, tr("Incorrect PIN"), tr("The PIN you entered is incorrect. Please try again."));
        resetField();
        co_return;
    }
    // A duress PIN passes verification but is refused as the current PIN.
    if (verified.value().isDuress) {
        SnackBar::showSnakeBar(this, tr("Invalid"), tr("Enter your main app PIN, not Duress PIN."));
        resetField();
        co_return;
    }
    // Kept for pinChange, which needs the current PIN as well as the new one.
    m_current = pin;
    goToStep(1);
}

ChangePinScreen::ChangePinScreen(PinController& pins, QWidget* parent)
    : ChangePinFlow(pins,
                    Texts{tr("Change PIN"),
                          {tr("Verify Current PIN"), tr("Enter New PIN"), tr("Confirm New PIN")},
                          {tr("Enter your current PIN to continue"), tr("Create a new 6-digit PIN"),
                           tr("Re-enter your new PIN to confirm")},
                          tr("Critical Warning"),
                          tr("If you forget your APP PIN or exceed the maximum number of incorrect PIN attempts, your "
                             "account will be permanently deleted from the server. Once deleted, the account and all "
                             "associated data cannot be recovered."),
                          tr("I understand that forgetting my PIN will result in permanent account deletion."),
                          tr("You must acknowledge the PIN security warning before proceeding.")},
                    QStringLiteral("lock"), parent) {
    setObjectName(QStringLiteral("changePinScreen"));
}

QCoro::Task<> ChangePinScreen::finish() {
    QPointer<ChangePinScreen> self(this);
    // A mismatch makes no server call and goes back to step 1 to enter the new PIN again.
    if (m_confirmation != m_new) {
        SnackBar::showSnakeBar(this, tr("PIN Mismatch"), tr("PINs do not match. Please try again."));
        goToStep(1);
        co_return;
    }
    QPointer<ProgressOverlay> overlay = ProgressOverlay::open(this);
    const bool changed = co_await m_pins.pinChange(m_current, m_new);
    ProgressOverlay::close(overlay);
    if (!self)
        co_return;
    if (!changed) {
        SnackBar::showErrorSnakeBar(this, tr("Error"), tr("Could not change PIN. Try again."));
        // A failed change stays on the confirmation step with the field cleared.
        resetField();
        co_return;
    }
    SnackBar::showSnakeBar(this, tr("Success"), tr("Your PIN has been changed successfully."));
    leave();
}

ChangeDuressPinScreen::ChangeDuressPinScreen(PinController& pins, QWidget* parent)
    : ChangePinFlow(pins,
                    Texts{tr("Change Duress PIN"),
                          {tr("Enter Current PIN"), tr("Enter New Duress PIN"), tr("Confirm New Duress PIN")},
                          {tr("Enter your current app PIN to authenticate"), tr("Create a new 6-digit Duress PIN"),
                           tr("Re-enter your new Duress PIN to confirm")},
                          tr("CRITICAL WARNING"),
                          tr("If the Duress PIN is ever used, a single entry will permanently delete your account from "
                             "the server. Once deleted, the account and all associated data cannot be recovered."),
                          tr("I understand that using my Duress PIN will permanently delete my account and all data."),
                          tr("You must acknowledge the Duress PIN warning before proceeding.")},
                    QStringLiteral("shield"), parent) {
    setObjectName(QStringLiteral("changeDuressPinScreen"));
}

QCoro::Task<> ChangeDuressPinScreen::finish() {
    QPointer<ChangeDuressPinScreen> self(this);
    QPointer<ProgressOverlay> overlay = ProgressOverlay::open(this);
    // The confirmation PIN is checked with the server first.
    const Outcome<PinVerification> verified = co_await m_pins.pinVerify(m_confirmation);
    ProgressOverlay::close(overlay);
    if (!self)
        co_return;
    // A PIN that verifies as the regular app PIN is refused. One that fails verification, or
    // verifies as a duress PIN, goes on to the match check.
    if (verified.succeeded() && !verified.value().isDuress) {
        SnackBar::showErrorSnakeBar(
            this, tr("Invalid Duress PIN"),
            tr("Duress PIN cannot be the same as your regular PIN. Please choose a different PIN."));
        goToStep(1);
        co_return;
    }
    // The match is checked only after the server check, so a mismatched regular PIN still gets the
    // "same as regular PIN" message.
    if (m_confirmation != m_new) {
        SnackBar::showSnakeBar(this, tr("PIN Mismatch"), tr("PINs do not match. Please try again."));
        goToStep(1);
        co_return;
    }
    // A second overlay for the save, opened after the first was closed.
    QPointer<ProgressOverlay> saving = ProgressOverlay::open(this);
    const bool saved = co_await m_pins.pinSetDuress(m_new);
    ProgressOverlay::close(saving);
    if (!self)
        co_return;
    if (!saved) {
        SnackBar::showErrorSnakeBar(this, tr("Error"), tr("Could not change Duress PIN. Try again."));
        // Unlike ChangePinScreen, a failed save goes back to step 1 rather than staying on the
        // confirmation.
        goToStep(1);
        co_return;
    }
    SnackBar::showSnakeBar(this, tr("Success"), tr("Your Duress PIN has been changed successfully."));
    leave();
}
