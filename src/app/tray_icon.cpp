/*
 * Draws the tray picture for a connection state: the client's mark at six pixel sizes, each with a
 * dot in the current theme's colour for that state painted over its lower right corner.
 */
#include "app/tray_icon.h"

#include "view/style/icon.h"
#include "view/theme/theme_controller.h"

#include <QPainter>

namespace {

QColor dotColour(TrayState state) {
    const Theme& theme = ThemeController::current();
    switch (state) {
    case TrayState::connected:
        return theme.accent;
    case TrayState::connecting:
        return theme.splash;
    case TrayState::blocking:
        return theme.blocked;
    case TrayState::disconnected:
        break;
    }
    return theme.secondaryText;
}

} // namespace

QIcon trayIconFor(TrayState state) {
    const QIcon mark = Icon::appIcon();
    const QColor colour = dotColour(state);
    QIcon icon;
    // The sizes trays ask for at the usual scales.
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap = mark.pixmap(size, size);
        // When the mark yields no pixmap at this size, a transparent square still carries the dot.
        if (pixmap.isNull()) {
            pixmap = QPixmap(size, size);
            pixmap.fill(Qt::transparent);
        }
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // At size 32 the dot is 14.4 wide at (17.6, 17.6) with a 2-pixel white ring; the
        // half-pixel inset keeps the stroke inside the square.
        const qreal dot = size * 0.45;
        const QRectF circle(size - dot, size - dot, dot, dot);
        painter.setPen(QPen(Qt::white, qMax(1.0, size / 16.0)));
        painter.setBrush(colour);
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
