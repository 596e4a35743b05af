// HomeController's connection side: the controller start and the wiring to ConnectionController.

#include "controller/home_controller.h"

#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "core/detached_task.h"

std::unique_ptr<ConnectionController> HomeController::makeConnection() {
    // The connection controller shares this controller's API client, preferences, clock and
    // device.
    return std::make_unique<ConnectionController>(ConnectionSeams{m_api, m_preferences, m_clock, m_device});
}

void HomeController::onInit() {
    // initState runs detached, and start() follows at once.
    startDetached("VPN", initState());
    m_connection->start();
}

QCoro::Task<> HomeController::initState() {
    if (m_preferences.readText(PrefKey::bearerToken).isEmpty())
        co_return;
    // Guards the await: a controller destroyed meanwhile skips the catalogue fetch.
    QPointer<HomeController> self(this);
    co_await getUsers();
    if (self)
        co_await m_connection->getServers();
}

void HomeController::onClose() {
    m_connection->close();
}
