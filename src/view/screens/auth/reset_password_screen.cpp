/*
 * Walks a password reset through three pages of a QStackedWidget whose indices equal m_step.
 * verify sends the user name and phrase, then stores the returned reset token and whether 2FA is
 * needed. codeEntered only moves on with the typed code. reset sends password, confirmation,
 * token, code and user name in one request. goToStep is the only place that changes the visible
 * step, goBack retraces it, and m_busy, set around each request, blocks new requests and going
 * back.
 */
#include "view/screens/auth/reset_password_screen.h"

#include "controller/two_factor_controller.h"
#include "view/widgets/form_field.h"
#include "view/widgets/snack_bar.h"
#include "view/widgets/page_parts.h"
#include "view/widgets/pin_field.h"
#include "view/widgets/filled_button.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A margin-free column with 14 px spacing, shared by all three steps so they line up.
QVBoxLayout* stepColumn(QWidget* step) {
    auto* layout = new QVBoxLayout(step);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    return layout;
}
} // namespace

ResetPasswordScreen::ResetPasswordScreen(TwoFactorController& twoFactor, QWidget* parent)
    : PageFrame(Options().withBackButton().withFooter(), parent), m_twoFactor(twoFactor),
      m_steps(new QStackedWidget(content())) {
    setObjectName(QStringLiteral("resetPasswordScreen"));

    auto* phraseStep = new QWidget(m_steps);
    QVBoxLayout* phraseLayout = stepColumn(phraseStep);
    phraseLayout->addWidget(PageParts::heading(tr("Reset Password"), phraseStep));
    phraseLayout->addWidget(PageParts::subtitle(
        tr("Enter your username and the 12-character recovery phrase you received during signup."), phraseStep));
    m_userName = new FormField(tr("Username"), tr("Enter your username"), FormField::Kind::text, phraseStep);
    m_userName->edit()->setObjectName(QStringLiteral("userName"));
    m_phrase = new FormField(tr("Recovery Phrase"), tr("Enter 12-character phrase"), FormField::Kind::text, phraseStep);
    m_phrase->edit()->setObjectName(QStringLiteral("recoveryPhrase"));
    // Caps typing at phraseLength (12); verify still requires exactly 12 after trimming.
    m_phrase->edit()->setMaxLength(phraseLength);
    m_verify = PageParts::mainButton(
        tr("Verify"), [this] { verify(); }, phraseStep);
    m_verify->setObjectName(QStringLiteral("verifyButton"));
    phraseLayout->addWidget(m_userName);
    phraseLayout->addWidget(m_phrase);
    phraseLayout->addWidget(m_verify);
    auto* remember = new QHBoxLayout;
    remember->setSpacing(0);
    remember->addStretch(1);
    auto* question = new QLabel(tr("Remember your password? "), phraseStep);
    question->setProperty("kind", QStringLiteral("secondary"));
    remember->addWidget(question);
    QToolButton* signIn = PageParts::link(tr("Sign In"), phraseStep);
    signIn->setObjectName(QStringLiteral("signIn"));
    connect(signIn, &QToolButton::clicked, this, &PageFrame::leave);
    remember->addWidget(signIn);
    remember->addStretch(1);
    phraseLayout->addLayout(remember);

    auto* codeStep = new QWidget(m_steps);
    QVBoxLayout* codeLayout = stepColumn(codeStep);
    codeLayout->addWidget(PageParts::heading(tr("Enter 2FA Code"), codeStep));
    codeLayout->addWidget(PageParts::subtitle(tr("Enter the 6-digit code from your authenticator app."), codeStep));
    m_code = new PinField(codeStep);
    m_code->setObjectName(QStringLiteral("codeField"));
    m_code->setMasked(false);
    // A completed code only advances the page; reset reads the code again from the field.
    connect(m_code, &PinField::completed, this, &ResetPasswordScreen::codeEntered);
    codeLayout->addWidget(m_code, 0, Qt::AlignHCenter);

    auto* passwordStep = new QWidget(m_steps);
    QVBoxLayout* passwordLayout = stepColumn(passwordStep);
    passwordLayout->addWidget(PageParts::heading(tr("Set New Password"), passwordStep));
    passwordLayout->addWidget(PageParts::subtitle(tr("Enter your new password."), passwordStep));
    m_password = new FormField(tr("New Password"), tr("Enter new password"), FormField::Kind::password, passwordStep);
    m_password->edit()->setObjectName(QStringLiteral("newPassword"));
    m_confirmation =
        new FormField(tr("Confirm Password"), tr("Confirm new password"), FormField::Kind::password, passwordStep);
    m_confirmation->edit()->setObjectName(QStringLiteral("confirmPassword"));
    m_reset = PageParts::mainButton(
        tr("Reset Password"), [this] { reset(); }, passwordStep);
    m_reset->setObjectName(QStringLiteral("resetButton"));
    passwordLayout->addWidget(m_password);
    passwordLayout->addWidget(m_confirmation);
    passwordLayout->addWidget(m_reset);

    m_steps->addWidget(phraseStep);
    m_steps->addWidget(codeStep);
    m_steps->addWidget(passwordStep);
    column()->addWidget(m_steps);

    setFirstFocus(m_userName->edit());
    // The back arrow runs goBack instead of leaving, so it steps back through the pages.
    setBackAction([this] { goBack(); });
    // The main action has no job on step 1, where PinField's completed signal moves on.
    setMainAction([this] {
        if (m_step == 0)
            verify();
        else if (m_step == 2)
            reset();
    });
    // Runs while the page is still hidden, so it sets the page and sizes but gives no focus yet.
    goToStep(0);
}

void ResetPasswordScreen::goToStep(int step) {
    m_step = step;
    m_steps->setCurrentIndex(step);
    // Only the current step takes room, so short steps stay centred.
    for (int i = 0; i < m_steps->count(); ++i)
        m_steps->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                          i == step ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    // With the other steps Ignored, this shrinks the stack to the current step's size.
    m_steps->adjustSize();
    QWidget* focus = step == 0   ? static_cast<QWidget*>(m_userName->edit())
                     : step == 1 ? static_cast<QWidget*>(m_code)
                                 : static_cast<QWidget*>(m_password->edit());
    // Entering step 1, including coming back from step 2, starts with an empty code.
    if (step == 1)
        m_code->clear();
    // Focus is moved only on a visible page; the constructor's call reaches here while hidden.
    if (isVisible())
        focus->setFocus(Qt::OtherFocusReason);
}

// Step 2 goes back to the code page only when the account needs 2FA, otherwise to step 0. Step 1
// goes to step 0, and step 0 closes the page. Nothing happens while a request runs.
void ResetPasswordScreen::goBack() {
    if (m_busy)
        return;
    if (m_step == 0)
        leave();
    else if (m_step == 2 && m_requires2fa)
        goToStep(1);
    else
        goToStep(0);
}

// One flag for both buttons: either request makes both busy and blocks verify, reset and goBack.
void ResetPasswordScreen::setBusy(bool busy) {
    m_busy = busy;
    m_verify->setBusy(busy);
    m_reset->setBusy(busy);
}

QCoro::Task<> ResetPasswordScreen::verify() {
    QPointer<ResetPasswordScreen> self(this);
    if (m_busy)
        co_return;
    const QString userName = m_userName->text().trimmed();
    const QString phrase = m_phrase->text().trimmed();
    if (userName.isEmpty()) {
        SnackBar::showSnakeBar(this, tr("Validation"), tr("Enter your username."));
        co_return;
    }
    // Length is counted after trimming, so a phrase typed with outer spaces still passes with its
    // 12 characters.
    if (phrase.size() != phraseLength) {
        SnackBar::showSnakeBar(this, tr("Validation"), tr("Enter your 12-character recovery phrase."));
        co_return;
    }
    setBusy(true);
    const Outcome<QJsonObject> verified = co_await m_twoFactor.verifyRecoveryPhrase(userName, phrase);
    // The page can be gone when the request ends, so it is checked before setBusy touches its
    // buttons.
    if (!self)
        co_return;
    setBusy(false);
    if (!verified.succeeded()) {
        SnackBar::showErrorSnakeBar(this, tr("Error"), tr("Invalid username or recovery phrase."));
        co_return;
    }
    // A missing reset_token gives an empty string, which reset later sends as it is.
    m_resetToken = verified.value().value(QStringLiteral("reset_token")).toString();
    // Only a JSON true counts. False, a string "true" or a missing key all mean no 2FA, and the
    // page goes straight to step 2.
    m_requires2fa = verified.value().value(QStringLiteral("requires_2fa")) == QJsonValue(true);
    goToStep(m_requires2fa ? 1 : 2);
}

void ResetPasswordScreen::codeEntered(const QString& code) {
    // PinField::length digits are needed; a shorter completion gets a snack bar and stays on step
    // 1.
    if (code.size() != PinField::length) {
        SnackBar::showSnakeBar(this, tr("Validation"), tr("Enter the 6-digit 2FA code."));
        return;
    }
    goToStep(2);
}

QCoro::Task<> ResetPasswordScreen::reset() {
    QPointer<ResetPasswordScreen> self(this);
    if (m_busy)
        co_return;
    // The limit is 6 characters, counted without trimming; a 5-character password is refused
    // before any request.
    if (m_password->text().size() < 6) {
        SnackBar::showSnakeBar(this, tr("Validation"), tr("Password must be at least 6 characters."));
        co_return;
    }
    if (m_confirmation->text() != m_password->text()) {
        SnackBar::showSnakeBar(this, tr("Validation"), tr("Passwords do not match."));
        co_return;
    }
    setBusy(true);
    QString password = m_password->text();
    QString confirmation = m_confirmation->text();
    // Without 2FA the code goes as an empty string, whatever the code field last held.
    QString code = m_requires2fa ? m_code->text() : QString();
    QString userName = m_userName->text().trimmed();
    const bool done = co_await m_twoFactor.resetPasswordWithPhrase(std::move(password), std::move(confirmation),
                                                                   m_resetToken, std::move(code), std::move(userName));
    if (!self)
        co_return;
    setBusy(false);
    // On failure the page stays on step 2 with the typed passwords, so the user can retry or go
    // back to re-enter the code.
    if (!done) {
        SnackBar::showErrorSnakeBar(this, tr("Error"),
                                    tr("Could not reset password. Check your 2FA code and try again."));
        co_return;
    }
    // Success shows its snack bar, then leave closes the page.
    SnackBar::showSuccessSnakeBar(this, tr("Success"), tr("Password reset successfully. You can now login."));
    leave();
}
