#pragma once
// The sign-in page: user name and password. A signed-in user goes on to the PIN gate. The button is busy
// while a sign-in runs, so a second press sends nothing.

#include "view/widgets/page_frame.h"

#include <QCoroTask>

class AuthController;
class ConsentPrompt;
class FormField;
class AccountController;
class FilledButton;
class QLabel;

class LoginScreen : public PageFrame {
    Q_OBJECT
public:
    LoginScreen(AuthController& auth, AccountController& accountController, ConsentPrompt& consent,
                QWidget* parent = nullptr);

    QCoro::Task<> signIn();

protected:
    void applyTheme(const Theme& theme) override;

private:
    void updateBusy();

    AuthController& m_auth;
    AccountController& m_account;
    ConsentPrompt& m_consent;
    QLabel* m_logo;
    FormField* m_userName;
    FormField* m_password;
    FilledButton* m_signIn;
    bool m_busy = false;
};
