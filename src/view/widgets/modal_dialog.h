#pragma once
// The card of a modal dialog shown over the window by the navigator (through DialogService). The coroutine that
// opened it receives the value given to done(); a dismissal (Escape, or a click beside a dismissible dialog)
// gives an invalid QVariant. Enter presses the focused button, or else the default button while it is enabled.
// The card takes the focus when it opens but is no Tab stop; a screen reader meets it as a dialog named by its
// first label (its title) unless it was given a name.

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>
#include <QVariant>

class ModalDialog : public QFrame {
    Q_OBJECT
public:
    explicit ModalDialog(QWidget* parent = nullptr);

    /// Whether Escape or a click on the dimmed window closes the dialog without a result. On by default.
    void setDismissible(bool dismissible) { m_dismissible = dismissible; }
    bool isDismissible() const { return m_dismissible; }
    /// The button Enter presses.
    void setDefaultButton(QAbstractButton* button) { m_defaultButton = button; }

    /// Closes the dialog with `result`; later calls are ignored.
    void done(const QVariant& result);
    void dismiss() { done(QVariant()); }
    bool isDone() const { return m_done; }

signals:
    void finished(const QVariant& result);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool m_dismissible = true;
    QPointer<QAbstractButton> m_defaultButton;
    bool m_done = false;
};
