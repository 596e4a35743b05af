#pragma once
// The PIN lock. Gate mode stands before the main screen after start or sign-in; lock mode is laid over the
// window when it comes back and uncovers it when unlocked. No key gets around it. Ten wrong PINs in one showing
// sign the user out and wipe the client; the duress PIN deletes the account and wipes the client. While shown
// it keeps the window's return from stacking a second lock ("skip_pin_check"), until 3 s after an unlock.

#include "view/screens/pin/pin_page.h"
#include "view/screens/pin/pin_routes.h"

#include <QCoroTask>

class AccountController;
class Clock;
class PinController;

class PinLoginScreen : public PinPage {
    Q_OBJECT
public:
    static constexpr int maxAttempts = 10;

    PinLoginScreen(PinController& pins, AccountController& account, Clock& clock, PinLockMode mode,
                   QWidget* parent = nullptr);

    PinLockMode mode() const { return m_mode; }
    int wrongAttempts() const { return m_wrongAttempts; }

protected:
    void pinCompleted(const QString& pin) override;
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> verifyPin(QString pin);
    void countWrongAttempt();
    void unlocked();
    void goToSignIn(const QString& title, const QString& message);

    PinController& m_pins;
    AccountController& m_account;
    Clock& m_clock;
    PinLockMode m_mode;
    int m_wrongAttempts = 0;
    bool m_checking = false;
};
