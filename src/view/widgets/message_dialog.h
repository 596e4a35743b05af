#pragma once
// A dialog with a title, a message and a row of buttons; the result is the value of the button pressed.
// Used for confirmations and notices.

#include "view/widgets/modal_dialog.h"

class QHBoxLayout;
class QLabel;

class MessageDialog : public ModalDialog {
    Q_OBJECT
public:
    MessageDialog(const QString& title, const QString& message, QWidget* parent = nullptr);

    /// Adds a button (right-aligned, in order); the filled accent one is the main action. Its object name is
    /// "dialogButton_" + the value's text.
    void addButton(const QString& label, const QVariant& value, bool main = false);
    /// A filled red button for an action that destroys something; Enter does not press it, but the first plain
    /// button (the safe choice, "Cancel") when the focus is on neither.
    void addDestructiveButton(const QString& label, const QVariant& value);

    QSize sizeHint() const override;

private:
    QLabel* m_title;
    QLabel* m_message;
    QHBoxLayout* m_buttons;
    QAbstractButton* m_firstPlain = nullptr;
};
