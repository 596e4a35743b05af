#pragma once
// The pages of this folder and the typed helpers that build them. Adding a page here is a local change: build it
// in a helper below and add it to the table in registerNotificationsRoutes().

class QWidget;
struct MainPageCallbacks;

void registerNotificationsRoutes();

namespace NotificationsRoutes {
/// The "Notifications" page of the main screen (the embedded form).
QWidget* mainPage(const MainPageCallbacks& callbacks);
/// The page on its own with a back button, for a notification clicked while no main screen is there.
QWidget* standalonePage();
} // namespace NotificationsRoutes
