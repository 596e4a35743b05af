#pragma once
// What the root application asks of the account and the connection when the user comes back to the window.

#include "controller/app_lifecycle_actions.h"

class AccountController;
class HomeController;

class HomeLifecycleActions : public AppLifecycleActions {
public:
    HomeLifecycleActions(HomeController& home, AccountController& account) : m_home(home), m_account(account) {}
    bool refreshAccount() override;
    void checkPendingRotation() override;

private:
    HomeController& m_home;
    AccountController& m_account;
};
