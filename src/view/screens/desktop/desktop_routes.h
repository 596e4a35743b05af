#pragma once
// The pages of this folder and the typed helpers that build them. Adding a page here is a local change: build it
// in a helper below and add it to the table in registerDesktopRoutes().

#include <QString>

class QWidget;

void registerDesktopRoutes();

namespace DesktopRoutes {
inline const QString splashName = QStringLiteral("splash");

/// The first screen of the application shell.
QWidget* splash();
/// The main window's content once the user is in.
QWidget* mainScreen();
} // namespace DesktopRoutes
