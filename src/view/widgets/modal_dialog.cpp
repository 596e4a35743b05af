/*
 * Gives every modal card a one-shot result: done emits finished once and ignores later calls.
 * Escape dismisses with an invalid value when allowed, and Enter is routed to a button. On each
 * show without a name, it takes the text of its first direct child label as its accessible name.
 */
#include "view/widgets/modal_dialog.h"

#include "view/widgets/accessible_interfaces.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>

ModalDialog::ModalDialog(QWidget* parent) : QFrame(parent) {
    AccessibleInterfaces::install();
    setProperty("kind", QStringLiteral("dialog"));
    setFocusPolicy(Qt::ClickFocus);
}

void ModalDialog::done(const QVariant& result) {
    // Stops a second finished signal, for example from a button clicked after Escape.
    if (m_done)
        return;
    m_done = true;
    emit finished(result);
}

void ModalDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_dismissible) {
        dismiss();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The button the user moved to answers Enter; elsewhere the default does.
        auto* focused = qobject_cast<QAbstractButton*>(focusWidget());
        QAbstractButton* target =
            focused && !focused->isCheckable() && isAncestorOf(focused) ? focused : m_defaultButton.data();
        if (target) {
            if (target->isEnabled())
                target->click();
            return;
        }
    }
    QFrame::keyPressEvent(event);
}

void ModalDialog::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (!accessibleName().isEmpty())
        return;
    if (const QLabel* title = findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        setAccessibleName(title->text());
}
