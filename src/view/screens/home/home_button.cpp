/*
 * Adds Enter and Return to the keys that click the button, and lets it take focus by Tab and by
 * click.
 */
#include "view/screens/home/home_button.h"

#include <QKeyEvent>

HomeButton::HomeButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void HomeButton::keyPressEvent(QKeyEvent* event) {
    // Auto-repeat is ignored, so holding Enter clicks once.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
