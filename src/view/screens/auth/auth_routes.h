#pragma once
// The pages of this folder and the typed helpers that build them. Adding a page here is a local change: build it
// in a helper below and add it to the table in registerAuthRoutes().

class QWidget;

void registerAuthRoutes();

namespace AuthRoutes {
/// The sign-in page.
QWidget* login();
} // namespace AuthRoutes
