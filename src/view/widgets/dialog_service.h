#pragma once
// Every modal dialog of the client is opened through this service. Normally it shows the dialog over the window
// through the root navigator and hands its result back. Tests queue answers in advance instead: the next dialog
// opened is then recorded (by object name) and answered at once without being shown.

#include <QCoroTask>
#include <QQueue>
#include <QStringList>
#include <QVariant>

class ModalDialog;

class DialogService {
public:
    /// The service of the current registry, created there on first use.
    static DialogService& instance();

    /// Shows `dialog` and completes with its result; takes ownership. Without a navigator (no window yet) the
    /// dialog is discarded and the result is invalid.
    QCoro::Task<QVariant> show(ModalDialog* dialog);

    void queueAnswer(const QVariant& answer) { m_answers.enqueue(answer); }
    /// Object names of the dialogs opened so far, in order.
    QStringList opened() const { return m_opened; }

private:
    QQueue<QVariant> m_answers;
    QStringList m_opened;
};
