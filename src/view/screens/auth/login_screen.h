#pragma once
// The sign-in page: user name and password. A signed-in user goes on to the PIN gate. The button is busy
// while a sign-in runs, so a second press sends nothing.

#include "view/widgets/page_frame.h"

#include <QCoroTask>

class AuthController;
class ConsentPrompt;
class FormField;
class HomeController;
class FilledButton;
class QLabel;

class LoginScreen : public PageFrame {
    Q_OBJECT
public:
    LoginScreen(AuthController& auth, HomeController& home, ConsentPrompt& consent, QWidget* parent = nullptr);

    QCoro::Task<> signIn();

protected:
    void applyTheme(const Theme& theme) override;

private:
    void updateBusy();

    AuthController& m_auth;
    HomeController& m_home;
    ConsentPrompt& m_consent;
    QLabel* m_logo;
    FormField* m_userName;
    FormField* m_password;
    FilledButton* m_signIn;
    bool m_busy = false;
};
