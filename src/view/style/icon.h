#pragma once
// The client's own icons and logos (assets/icons, assets/images), at any size, from the pictures the build drew of
// them (view/style/prepared_art.h). Icons are single-colour outlines on a 24 px grid and are painted in the colour
// asked for; logos keep their own colours. Icon names are the SVG file names without ".svg" ("shield", "bell_off").

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace Icon {
/// An icon `size` logical pixels square in `colour`, for the given device pixel ratio. Null when unknown.
QPixmap pixmap(const QString& name, int size, const QColor& colour, qreal devicePixelRatio = 1.0);
/// The same as a QIcon that renders sharply at every size.
QIcon icon(const QString& name, const QColor& colour);
/// A logo (under :/images) scaled to `height`, width following its aspect ratio. Null when unknown.
QPixmap logo(const QString& name, int height, qreal devicePixelRatio = 1.0);
/// The application's window icon (the mark), sharp at every size.
QIcon appIcon();
bool exists(const QString& name);
/// Every icon name, sorted.
QStringList names();
} // namespace Icon
