#pragma once
// The app PIN and the duress PIN, registered lazily; the PIN pages get it from their route factories. It sets
// them on the backend, recognises an entered PIN with local hashes first, and keeps the lock's switches.

#include "controller/outcome.h"
#include "controller/pin_hashing.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

class AccountController;
class ApiClient;
class ConnectionController;
class PreferenceStore;

/// What a PIN was recognised as.
struct PinVerification {
    bool verified = true;
    bool isDuress = false;
    friend bool operator==(const PinVerification&, const PinVerification&) = default;
};

class PinController : public QObject {
    Q_OBJECT

public:
    static inline const QString incorrectPin = QStringLiteral("Incorrect PIN");

    /// Reads only the connection's state (with the tunnel up the stored hashes are the only judge) and the
    /// account's record (whether it says the account has a PIN).
    PinController(ApiClient& api, PreferenceStore& preferences, const ConnectionController& connection,
                  const AccountController& account, QObject* parent = nullptr);

    /// Each returns true when the backend accepted the PIN; the local hash is then stored.
    QCoro::Task<bool> pinSet(QString pin);
    QCoro::Task<bool> pinSetDuress(QString pin);
    QCoro::Task<bool> pinChange(QString currentPin, QString newPin);
    /// Stored hashes decide first (duress before app PIN); with the tunnel up they are the only judge.
    /// Fails only with incorrectPin.
    QCoro::Task<Outcome<PinVerification>> pinVerify(QString pin);
    /// The hash the local PIN values are written with and read by; the system's by default.
    void usePinHasher(std::shared_ptr<const PinHasher> hasher);
    /// The PIN setup pages record what they set up: the flag and its lock switched on.
    void markPinSet();
    void markDuressPinSet();
    /// While on, the window coming back does not bring up the PIN lock.
    void setSkipPinCheck(bool skip);
    /// The record says the account has a PIN, or, without a record saying so, the stored flag does.
    bool hasPin() const;

private:
    QCoro::Task<bool> postPin(QString path, QJsonObject body, QString hashKey, QString pin);
    QCoro::Task<Outcome<PinVerification>> verifyOnBackend(QString pin);
    /// The stored values' verdict (duress before app PIN); a match in an older form is rewritten in the current one.
    QCoro::Task<std::optional<PinVerification>> tryLocalPinVerify(QString pin);
    /// Stores the PIN's hash under `hashKey`, or removes the value when hashing failed (it no longer holds).
    QCoro::Task<> storePinHash(QString hashKey, QString pin);

    ApiClient& m_api;
    PreferenceStore& m_preferences;
    const ConnectionController& m_connection;
    const AccountController& m_account;
    PinHashing m_pinHashing{makeSystemPinHasher()};
};
