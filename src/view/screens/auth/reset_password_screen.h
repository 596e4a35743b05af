#pragma once
// Setting a new password with the recovery phrase: the user name and the phrase (step 0), the current 2FA code
// when the account has 2FA (step 1), then the new password twice (step 2), all sent together in the last step.
// The back arrow walks the steps back and from step 0 closes the page. Nothing of it is stored.

#include "view/widgets/page_frame.h"

#include <QCoroTask>

class FormField;
class PinField;
class TwoFactorController;
class FilledButton;
class QStackedWidget;

class ResetPasswordScreen : public PageFrame {
    Q_OBJECT
public:
    static constexpr int phraseLength = 12;

    explicit ResetPasswordScreen(TwoFactorController& twoFactor, QWidget* parent = nullptr);

    int step() const { return m_step; }
    QCoro::Task<> verify();
    QCoro::Task<> reset();

private:
    void goToStep(int step);
    void goBack();
    void codeEntered(const QString& code);
    void setBusy(bool busy);

    TwoFactorController& m_twoFactor;
    QStackedWidget* m_steps;
    FormField* m_userName;
    FormField* m_phrase;
    PinField* m_code;
    FormField* m_password;
    FormField* m_confirmation;
    FilledButton* m_verify;
    FilledButton* m_reset;
    QString m_resetToken;
    bool m_requires2fa = false;
    bool m_busy = false;
    int m_step = 0;
};
