#include "view/widgets/modal_dialog.h"

#include <QAbstractButton>
#include <QKeyEvent>

ModalDialog::ModalDialog(QWidget* parent) : QFrame(parent) {
    setProperty("kind", QStringLiteral("dialog"));
    setFocusPolicy(Qt::StrongFocus);
}

void ModalDialog::done(const QVariant& result) {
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
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_defaultButton) {
        if (m_defaultButton->isEnabled())
            m_defaultButton->click();
        return;
    }
    QFrame::keyPressEvent(event);
}
