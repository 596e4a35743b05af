// The controller start and the connection the main window shows.

#include "controller/home_controller.h"

#include "controller/account_controller.h"
#include "core/detached_task.h"
#include "storage/pref_keys.h"
#include "storage/preference_store.h"

HomeController::HomeController(ApiClient& api, PreferenceStore& preferences, Clock& clock, DeviceInfo& device,
                               AccountController& account, QObject* parent)
    : QObject(parent), m_api(api), m_preferences(preferences), m_clock(clock), m_device(device), m_account(account) {}

HomeController::~HomeController() = default;

// Called from m_connection's default member initializer. m_connection is declared after the
// reference members, so they are already bound when this runs.
std::unique_ptr<ConnectionController> HomeController::makeConnection() {
    return std::make_unique<ConnectionController>(ConnectionSeams{m_api, m_preferences, m_clock, m_device});
}

void HomeController::onInit() {
    // The account-then-catalogue load runs detached, so start() runs without waiting for it.
    startDetached("VPN", initState());
    m_connection->start();
}

QCoro::Task<> HomeController::initState() {
    // Without a stored token nothing is fetched.
    if (m_preferences.readText(PrefKey::bearerToken).isEmpty())
        co_return;
    // Checked after the await, so the catalogue is fetched only if the controller survived
    // getUsers().
    QPointer<HomeController> self(this);
    co_await m_account.getUsers();
    if (self)
        co_await m_connection->getServers();
}

void HomeController::onClose() {
    m_connection->close();
}
