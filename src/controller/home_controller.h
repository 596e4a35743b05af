#pragma once
// The long-lived controller behind the main window's connection, registered lazily; every screen finds the same
// instance. It owns the ConnectionController and starts the client's controllers: the signed-in user, then the
// catalogue. The account is AccountController's, the PINs PinController's, two-factor TwoFactorController's.

#include "controller/connection/connection_controller.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>

class AccountController;
class ApiClient;
class Clock;
class DeviceInfo;
class PreferenceStore;

class HomeController : public QObject {
    Q_OBJECT

public:
    HomeController(ApiClient& api, PreferenceStore& preferences, Clock& clock, DeviceInfo& device,
                   AccountController& account, QObject* parent = nullptr);
    ~HomeController() override;

    /// Connect, disconnect and switch, the catalogue and selection, multi-hop, rotation and reports.
    ConnectionController& connection() { return *m_connection; }
    const ConnectionController& connection() const { return *m_connection; }
    /// Controller start: the signed-in user then the catalogue, the state restore, the state reactions.
    void onInit();
    /// With a token: getUsers(), then the catalogue.
    QCoro::Task<> initState();
    void onClose();

private:
    ApiClient& m_api;
    PreferenceStore& m_preferences;
    Clock& m_clock;
    DeviceInfo& m_device;
    AccountController& m_account;

    std::unique_ptr<ConnectionController> makeConnection();
    std::unique_ptr<ConnectionController> m_connection = makeConnection();
};
