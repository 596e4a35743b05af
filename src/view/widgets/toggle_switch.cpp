/*
 * Paints the switch from the current theme on each repaint, reading the checked, focus and enabled
 * states there rather than caching them.
 */
#include "view/widgets/toggle_switch.h"

#include "view/theme/theme_controller.h"
#include "view/widgets/focus_ring.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    const Theme& theme = ThemeController::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 3-pixel inset leaves room for the focus ring drawn 3 pixels wider around the track.
    const QRectF track = QRectF(rect()).adjusted(3, 3, -3, -3);
    const qreal radius = track.height() / 2;
    if (hasFocus())
        FocusRing::paint(painter, QRectF(rect()), radius + 3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? theme.accent : theme.inputBorder);
    if (!isEnabled())
        painter.setOpacity(0.5);
    painter.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 4;
    // At the 46×26 size, the track is 40×20 from (3,3) and the knob is 16. The knob sits at x=5
    // when off and at 43−2−16=25 when on.
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(theme.onAccent);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}
