#pragma once
// Builds the main screen's six pages, each through the routes file of the folder that owns it.

#include "view/screens/desktop/main_page.h"

#include <functional>

class QWidget;

struct MainPageCallbacks {
    /// Given to the servers page: it runs this after the user picked a server.
    std::function<void()> showVpnPage;
};

using MainPageBuilder = std::function<QWidget*(MainPage page, const MainPageCallbacks& callbacks)>;

QWidget* buildMainPage(MainPage page, const MainPageCallbacks& callbacks);
