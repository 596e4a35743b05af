/*
 * Runs the two-entry PIN setup pages: the first entry is stored, the confirm step checks the
 * acknowledgement and the match, and a confirmed PIN goes through mayUse, request and leadOn in
 * that order. PinSetupScreen accepts any PIN, saves it with pinSet and opens the duress page with
 * the same recovery phrase. DuressPinSetupScreen first verifies the PIN and refuses the app PIN,
 * saves with pinSetDuress and hands on to the rest of registration. m_saving drops entries while a
 * save is under way, and showStep keeps texts, back label, first-step line and warning in line
 * with m_confirmStep.
 */
#include "view/screens/pin/pin_setup_screen.h"

#include "controller/pin_controller.h"
#include "view/transition/fade_screen_transition.h"
#include "view/navigation/navigator.h"
#include "view/screens/pin/pin_routes.h"
#include "view/screens/pin/warning_box.h"
#include "view/widgets/acknowledge_check.h"
#include "view/widgets/snack_bar.h"
#include "view/widgets/page_parts.h"
#include "view/widgets/pin_field.h"
#include "view/widgets/progress_overlay.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

// The strings follow the order of the Texts fields; an entry out of order would show under the
// wrong heading.
PinSetupScreen::PinSetupScreen(PinController& pins, std::optional<QString> recoveryPhrase, QWidget* parent)
    : PinSetupScreen(pins, std::move(recoveryPhrase),
                     Texts{tr("Set Up Your PIN"), tr("Create a 6-digit PIN to secure your account"),
                           tr("Confirm Your PIN"), tr("Re-enter your 6-digit PIN to confirm"),
                           tr("You'll use this PIN to access Korvane VPN"), tr("Critical Warning"),
                           tr("If you forget your APP PIN or exceed the maximum number of incorrect PIN attempts, "
                              "your account will be permanently deleted from the server. Once deleted, the account "
                              "and all associated data cannot be recovered."),
                           tr("I understand that forgetting my PIN will result in permanent account deletion."),
                           tr("You must acknowledge the PIN security warning before proceeding."),
                           tr("PINs do not match. Please try again."), tr("Could not save PIN. Try again.")},
                     QStringLiteral("lock"), parent) {
    setObjectName(QStringLiteral("pinSetupScreen"));
}

// WarningBox::make writes the check box into m_acknowledge through the address passed to it.
PinSetupScreen::PinSetupScreen(PinController& pins, std::optional<QString> recoveryPhrase, const Texts& texts,
                               const QString& icon, QWidget* parent)
    : PinPage(Options().withBackButton().withFooter(), icon, parent), m_pins(pins),
      m_recoveryPhrase(std::move(recoveryPhrase)), m_texts(texts),
      m_firstStepLine(PageParts::subtitle(texts.firstStepLine, content())),
      m_warning(
          WarningBox::make(texts.warningTitle, texts.warningText, texts.checkboxText, &m_acknowledge, content())) {
    m_firstStepLine->setObjectName(QStringLiteral("firstStepLine"));
    extras()->addWidget(m_firstStepLine);
    extras()->addWidget(m_warning);
    // On the confirm step Back stays in the page and restarts at the first entry instead of
    // closing.
    setBackAction([this] {
        if (m_confirmStep)
            startOver();
        else
            leave();
    });
    // Puts the first step's texts and an empty field in place before the page is first shown.
    showStep();
}

void PinSetupScreen::showStep() {
    setTexts(m_confirmStep ? m_texts.confirmTitle : m_texts.title, m_confirmStep ? m_texts.confirmText : m_texts.text);
    // On the confirm step the back button reads "Re-enter PIN", matching what it does there.
    setBackText(m_confirmStep ? tr("Re-enter PIN") : tr("Back"));
    m_firstStepLine->setVisible(!m_confirmStep);
    m_warning->setVisible(m_confirmStep);
    resetField();
}

void PinSetupScreen::startOver() {
    // Clears the first entry and the acknowledgement, so a new attempt starts with nothing carried
    // over.
    m_firstEntry.clear();
    m_confirmStep = false;
    m_acknowledge->setChecked(false);
    showStep();
}

void PinSetupScreen::pinCompleted(const QString& pin) {
    // While a save is in progress further completions are dropped.
    if (m_saving)
        return;
    if (!m_confirmStep) {
        // The first entry is only stored; nothing is checked until the confirmation.
        m_firstEntry = pin;
        m_confirmStep = true;
        showStep();
        return;
    }
    // The acknowledgement is checked before the match, so an unchecked box empties only the field
    // and keeps the first entry.
    if (!m_acknowledge->isChecked()) {
        SnackBar::showErrorSnakeBar(this, tr("Acknowledgment Required"), m_texts.noAcknowledgement);
        resetField();
        return;
    }
    // A mismatch starts over: 123456 then 123465 sends the user back to enter a new PIN twice.
    if (pin != m_firstEntry) {
        SnackBar::showSnakeBar(this, tr("PIN Mismatch"), m_texts.mismatch);
        startOver();
        return;
    }
    confirm(pin);
}

QCoro::Task<> PinSetupScreen::confirm(QString pin) {
    QPointer<PinSetupScreen> self(this);
    // Set before mayUse, so the duress page's verify is covered as well as the save.
    m_saving = true;
    const bool usable = co_await mayUse(pin);
    if (!self)
        co_return;
    // A refused PIN has already been reported by mayUse; here only the flag is released.
    if (!usable) {
        m_saving = false;
        co_return;
    }
    QPointer<ProgressOverlay> overlay = ProgressOverlay::open(this);
    const bool accepted = co_await request(pin);
    ProgressOverlay::close(overlay);
    if (!self)
        co_return;
    m_saving = false;
    // After a failed save the page stays on the confirm step with the first entry kept.
    if (!accepted) {
        SnackBar::showErrorSnakeBar(this, tr("Error"), m_texts.notSaved);
        co_return;
    }
    leadOn();
}

// The base page accepts any PIN.
QCoro::Task<bool> PinSetupScreen::mayUse(QString) {
    co_return true;
}

// Returns the controller's task directly instead of awaiting it.
QCoro::Task<bool> PinSetupScreen::request(QString pin) {
    return m_pins.pinSet(std::move(pin));
}

void PinSetupScreen::leadOn() {
    // Records the PIN as set in the controller and sets the skip flag before moving on to the
    // duress page.
    m_pins.markPinSet();
    m_pins.setSkipPinCheck(true);
    // The PIN is saved: this page is replaced, so "Back" cannot send it again.
    if (Navigator* navigator = Navigator::of(this))
        navigator->open(PinRoutes::duressPinSetup(m_recoveryPhrase), FadeScreenTransition(true));
}

DuressPinSetupScreen::DuressPinSetupScreen(PinController& pins, std::optional<QString> recoveryPhrase, QWidget* parent)
    : PinSetupScreen(pins, std::move(recoveryPhrase),
                     Texts{tr("Set Up Duress PIN"), tr("Create a 6-digit Duress PIN for emergency situations"),
                           tr("Confirm Duress PIN"), tr("Re-enter your 6-digit Duress PIN to confirm"),
                           tr("Use this PIN only in emergency or duress situations"), tr("CRITICAL WARNING"),
                           tr("If the Duress PIN is ever used, a single entry will permanently delete your account "
                              "from the server. Once deleted, the account and all associated data cannot be "
                              "recovered."),
                           tr("I understand that using my Duress PIN will permanently delete my account and all "
                              "data."),
                           tr("You must acknowledge the Duress PIN warning before proceeding."),
                           tr("Duress PINs do not match. Please try again."),
                           tr("Could not save Duress PIN. Try again.")},
                     QStringLiteral("shield"), parent) {
    setObjectName(QStringLiteral("duressPinSetupScreen"));
}

QCoro::Task<bool> DuressPinSetupScreen::mayUse(QString pin) {
    QPointer<DuressPinSetupScreen> self(this);
    QPointer<ProgressOverlay> overlay = ProgressOverlay::open(this);
    // The verify runs under its own overlay; confirm opens the save overlay only after this
    // returns.
    const Outcome<PinVerification> verified = co_await m_pins.pinVerify(pin);
    ProgressOverlay::close(overlay);
    // A page destroyed during the verify yields false, so nothing is saved.
    if (!self)
        co_return false;
    // A PIN that matches nothing is what a new duress PIN should be; only the app PIN is refused.
    if (verified.succeeded() && !verified.value().isDuress) {
        SnackBar::showErrorSnakeBar(
            this, tr("Invalid Duress PIN"),
            tr("Duress PIN cannot be the same as your regular PIN. Please choose a different PIN."));
        // After the refusal both entries must be given again.
        startOver();
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> DuressPinSetupScreen::request(QString pin) {
    // Only the controller call differs from the base page.
    return m_pins.pinSetDuress(std::move(pin));
}

void DuressPinSetupScreen::leadOn() {
    // Opens no page itself; the next step comes from PinRoutes::continueAfterDuressPinSetup.
    m_pins.markDuressPinSet();
    m_pins.setSkipPinCheck(true);
    if (Navigator* navigator = Navigator::of(this))
        PinRoutes::continueAfterDuressPinSetup(*navigator, m_recoveryPhrase);
}
