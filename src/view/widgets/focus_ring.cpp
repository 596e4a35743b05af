/*
 * Strokes a rounded outline in the theme's focus colour; save and restore leave the caller's pen,
 * brush and hints as they were.
 */
#include "view/widgets/focus_ring.h"

#include "view/theme/theme_controller.h"

#include <QPainter>

void FocusRing::paint(QPainter& painter, const QRectF& bounds, qreal radius) {
    constexpr qreal width = 2.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ThemeController::current().focusRing, width));
    // Half the pen width, so a 2-pixel stroke centred on the path falls wholly inside bounds.
    const qreal inset = width / 2;
    painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.restore();
}
