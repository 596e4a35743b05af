#pragma once
// The long-lived controller behind the main window's connection, registered lazily; every screen finds the same
// instance. It owns the ConnectionController and starts the client's controllers: the signed-in user, then the
// catalogue. The account is AccountController's, the PINs PinController's, two-factor TwoFactorController's.
// Observable state is Qt properties whose setters notify synchronously, and only on a real change.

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
    Q_PROPERTY(QString vpnState READ vpnState NOTIFY vpnStateChanged)

public:
    HomeController(ApiClient& api, PreferenceStore& preferences, Clock& clock, DeviceInfo& device,
                   AccountController& account, QObject* parent = nullptr);
    ~HomeController() override;

    // ---- Connection side (controller/connection/, wired in home_controller_connection.cpp) ----

    /// The connection state every screen shows; the connection side writes it (the first write always notifies,
    /// later ones only on a change).
    QString vpnState() const { return m_vpnState; }
    /// Connect, disconnect and switch, the catalogue and selection, multi-hop, rotation and reports.
    ConnectionController& connection() { return *m_connection; }
    const ConnectionController& connection() const { return *m_connection; }
    /// Controller start: the signed-in user then the catalogue, the state restore, the state reactions.
    void onInit();
    /// With a token: getUsers(), then the catalogue.
    QCoro::Task<> initState();
    void onClose();

signals:
    void vpnStateChanged();

private:
    /// The signed-in user's record, refreshed by the account side before the catalogue is fetched.
    QCoro::Task<> getUsers();

    ApiClient& m_api;
    PreferenceStore& m_preferences;
    Clock& m_clock;
    DeviceInfo& m_device;
    AccountController& m_account;

    // Connection side.
    /// Mirrors the connection side's state, so the account side reads it here.
    void setVpnState(const QString& state);
    std::unique_ptr<ConnectionController> makeConnection();
    QString m_vpnState;
    bool m_vpnStateWritten = false;
    std::unique_ptr<ConnectionController> m_connection = makeConnection();
};
