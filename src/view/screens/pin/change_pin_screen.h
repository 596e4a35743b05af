#pragma once
// The three-step PIN change pages: the current app PIN (checked, and refused when it is the duress PIN), the new
// PIN, then the new PIN again under the warning. Back goes one step back (clearing that step's entry) and from
// the first step closes the page. There is no attempt limit here. ChangePinScreen changes the app PIN;
// ChangeDuressPinScreen sets a new duress PIN, refusing the app PIN.

#include "view/screens/pin/pin_page.h"

#include <QCoroTask>

class AcknowledgeCheck;
class PinController;

class ChangePinFlow : public PinPage {
    Q_OBJECT
public:
    int step() const { return m_step; }
    AcknowledgeCheck* acknowledgement() const { return m_acknowledge; }

protected:
    struct Texts {
        QString barTitle;
        QString stepTitles[3];
        QString stepTexts[3];
        QString warningTitle;
        QString warningText;
        QString checkboxText;
        QString noAcknowledgement;
    };
    ChangePinFlow(PinController& pins, const Texts& texts, const QString& icon, QWidget* parent);

    void pinCompleted(const QString& pin) override;
    /// The confirmed new PIN: save it and close, or say why not and go back to step 1.
    virtual QCoro::Task<> finish() = 0;
    void goToStep(int step);

    PinController& m_pins;
    QString m_current;
    QString m_new;
    QString m_confirmation;

private:
    QCoro::Task<> verifyCurrent(QString pin);
    QCoro::Task<> run(QCoro::Task<> task);

    Texts m_texts;
    QWidget* m_warning;
    AcknowledgeCheck* m_acknowledge;
    int m_step = 0;
    bool m_busy = false;
};

class ChangePinScreen : public ChangePinFlow {
    Q_OBJECT
public:
    explicit ChangePinScreen(PinController& pins, QWidget* parent = nullptr);

protected:
    QCoro::Task<> finish() override;
};

class ChangeDuressPinScreen : public ChangePinFlow {
    Q_OBJECT
public:
    explicit ChangeDuressPinScreen(PinController& pins, QWidget* parent = nullptr);

protected:
    QCoro::Task<> finish() override;
};
