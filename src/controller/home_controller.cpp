#include "controller/home_controller.h"

#include "controller/account_controller.h"
#include "service/vpn_stage.h"

HomeController::HomeController(ApiClient& api, PreferenceStore& preferences, Clock& clock, DeviceInfo& device,
                               AccountController& account, QObject* parent)
    : QObject(parent), m_api(api), m_preferences(preferences), m_clock(clock), m_device(device), m_account(account),
      m_vpnState(VpnStage::disconnected) {}

HomeController::~HomeController() = default;

QCoro::Task<> HomeController::getUsers() {
    return m_account.getUsers();
}

void HomeController::setVpnState(const QString& state) {
    if (m_vpnStateWritten && state == m_vpnState)
        return;
    m_vpnStateWritten = true;
    m_vpnState = state;
    emit vpnStateChanged();
}
