#pragma once
// The ring drawn around a focused control that paints itself (buttons, sidebar entries, switches), in the
// theme's focus colour, so keyboard users always see where they are. Controls drawn by the style get theirs from
// the application style sheet.

#include <QtGlobal>

class QPainter;
class QRectF;

namespace FocusRing {
/// Draws the ring just inside `bounds`, following corners of `radius`.
void paint(QPainter& painter, const QRectF& bounds, qreal radius);
} // namespace FocusRing
