#pragma once
// What the root application asks of HomeController when the user comes back to the window.

#include "controller/app_lifecycle_actions.h"

class HomeController;

class HomeLifecycleActions : public AppLifecycleActions {
public:
    explicit HomeLifecycleActions(HomeController& home) : m_home(home) {}
    bool refreshAccount() override;
    void checkPendingRotation() override;

private:
    HomeController& m_home;
};
