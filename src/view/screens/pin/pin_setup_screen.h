#pragma once
// The two-entry PIN pages of the registration chain: the PIN, then the same PIN again under a warning that must
// be acknowledged. PinSetupScreen sets the app PIN and leads on to DuressPinSetupScreen, which refuses the app
// PIN as duress PIN, sets the duress PIN and leads on to what follows the chain. Back from the confirm step
// starts the page over; back from the first step returns to the page beneath.

#include "view/screens/pin/pin_page.h"

#include <QCoroTask>

#include <optional>

class AcknowledgeCheck;
class PinController;
class QLabel;

class PinSetupScreen : public PinPage {
    Q_OBJECT
public:
    PinSetupScreen(PinController& pins, std::optional<QString> recoveryPhrase, QWidget* parent = nullptr);

    bool isConfirmStep() const { return m_confirmStep; }
    AcknowledgeCheck* acknowledgement() const { return m_acknowledge; }

protected:
    struct Texts {
        QString title;
        QString text;
        QString confirmTitle;
        QString confirmText;
        QString firstStepLine;
        QString warningTitle;
        QString warningText;
        QString checkboxText;
        QString noAcknowledgement;
        QString mismatch;
        QString notSaved;
    };
    PinSetupScreen(PinController& pins, std::optional<QString> recoveryPhrase, const Texts& texts, const QString& icon,
                   QWidget* parent);

    void pinCompleted(const QString& pin) override;
    /// Whether the confirmed PIN may be saved at all; says why not itself.
    virtual QCoro::Task<bool> mayUse(QString pin);
    /// Asks the backend to set the PIN.
    virtual QCoro::Task<bool> request(QString pin);
    virtual void leadOn();
    void startOver();

    PinController& m_pins;
    std::optional<QString> m_recoveryPhrase;

private:
    QCoro::Task<> confirm(QString pin);
    void showStep();

    Texts m_texts;
    QLabel* m_firstStepLine;
    QWidget* m_warning;
    AcknowledgeCheck* m_acknowledge;
    QString m_firstEntry;
    bool m_confirmStep = false;
    bool m_saving = false;
};

class DuressPinSetupScreen : public PinSetupScreen {
    Q_OBJECT
public:
    DuressPinSetupScreen(PinController& pins, std::optional<QString> recoveryPhrase, QWidget* parent = nullptr);

protected:
    QCoro::Task<bool> mayUse(QString pin) override;
    QCoro::Task<bool> request(QString pin) override;
    void leadOn() override;
};
