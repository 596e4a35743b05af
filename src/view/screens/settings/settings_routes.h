#pragma once
// The pages of this folder and the typed helpers that build them. Adding a page here is a local change: build it
// in a helper below and add it to the table in registerSettingsRoutes().

class QWidget;
struct MainPageCallbacks;

void registerSettingsRoutes();

namespace SettingsRoutes {
/// The "Settings" page of the main screen.
QWidget* mainPage(const MainPageCallbacks& callbacks);
/// The choice of the multi-hop chain's servers.
QWidget* multiHop();
/// The choice of the rotation interval.
QWidget* rotation();
/// What split tunnelling leaves outside the VPN.
QWidget* splitTunnel();
} // namespace SettingsRoutes
