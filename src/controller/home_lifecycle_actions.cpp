/*
 * Forwards the lifecycle hooks: the account refresh starts detached and reports true at once, and
 * rotation checks go to the connection.
 */
#include "controller/home_lifecycle_actions.h"

#include "controller/account_controller.h"
#include "controller/home_controller.h"
#include "core/detached_task.h"

bool HomeLifecycleActions::refreshAccount() {
    startDetached("Lifecycle", m_account.getUsers());
    return true;
}

void HomeLifecycleActions::checkPendingRotation() {
    m_home.connection().checkPendingRotation();
}
