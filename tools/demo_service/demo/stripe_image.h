#pragma once
// Small PNG pictures made of equal coloured stripes: the service's own flags and product pictures.

#include <QByteArray>
#include <QList>
#include <QString>

namespace demo {

enum class StripeDirection { Horizontal, Vertical };

/// 0xRRGGBB of "#RRGGBB"; grey for anything else.
quint32 parseColour(const QString& text);

/// A `width` x `height` RGB PNG with `colours` (0xRRGGBB) as equal stripes (top to bottom or left to right).
QByteArray stripedPng(const QList<quint32>& colours, StripeDirection direction, int width = 48, int height = 32);

} // namespace demo
