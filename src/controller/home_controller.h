#pragma once
// The long-lived controller behind the main window, registered lazily; every screen finds the same instance.
// It has two sides that share this header:
//  - account: the signed-in user record (fetched, cached, cleared), the app PIN and duress PIN with their local
//    hashes (two-factor authentication is TwoFactorController's);
//  - connection: it owns the ConnectionController, which holds the state every screen shows.
// Observable state is Qt properties whose setters notify synchronously, and only on a real change.
// Operations the backend can refuse with a message hand back an Outcome instead of throwing.

#include "controller/connection/connection_controller.h"
#include "controller/outcome.h"
#include "controller/pin_hashing.h"
#include "model/product.h"
#include "model/user.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

class ApiClient;
class Clock;
class DeviceInfo;
class FilePicker;
class PreferenceStore;

/// What a PIN was recognised as.
struct PinVerification {
    bool verified = true;
    bool isDuress = false;
    friend bool operator==(const PinVerification&, const PinVerification&) = default;
};

class HomeController : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<User> currentUser READ currentUser NOTIFY currentUserChanged)

public:
    static inline const QString incorrectPin = QStringLiteral("Incorrect PIN");

    HomeController(ApiClient& api, PreferenceStore& preferences, Clock& clock, DeviceInfo& device,
                   QObject* parent = nullptr);
    ~HomeController() override;

    // ---- Account side: user record and session (home_controller_account.cpp) ----

    const std::optional<User>& currentUser() const { return m_currentUser; }
    void setCurrentUser(std::optional<User> user);
    /// The "device_id" sent with reports; the same value AuthController sends.
    QString getDeviceId() const;
    /// The service's root address that relative picture paths of the record are under (ends with "/").
    QString apiBaseUrl() const;

    /// Refreshes the record from "api/user", caching it; 401/405 sign out, other failures use the cache.
    QCoro::Task<> getUsers();
    /// The cached record into currentUser; a missing or unreadable cache changes nothing.
    void loadUserFromCache();
    /// Full local sign-out; the backend is told without waiting for it.
    void logOut();
    /// The account page's lighter sign-out: only the token and the record go; the backend is told without waiting.
    void signOutOnThisDevice();
    /// Deletes the account on the backend; the error text is "Failed to delete account: {status}".
    QCoro::Task<Outcome<>> deleteAccount(QString duressPin);
    /// Takes the user from a sign-in or registration answer into currentUser and the cache; an answer without
    /// one changes nothing. Returns the answer's recovery phrase, when it holds one.
    std::optional<QString> adoptSignInAnswer(const QString& answerBody);
    /// Erases every preference (token, cached user, PIN hashes, settings, consent) and forgets the user: the
    /// client is then as freshly installed.
    void wipeAllData();
    /// The whole deletion of the deletion page: the lock's foreground check off, the account deleted on the
    /// backend, a full sign-out and the whole store wiped. On failure nothing is wiped and the check is back on.
    QCoro::Task<Outcome<>> deleteAccountAndWipe(QString duressPin);

    // ---- Account side: profile photo and products (home_controller_profile.cpp) ----

    static inline const QString photoUpdateFailed = QStringLiteral("Failed to update profile photo");
    /// Switches the app lock's foreground check off while the chooser has the focus, and on again when the
    /// user cancels. The chosen file's path.
    QCoro::Task<std::optional<QString>> chooseProfilePhoto(FilePicker& picker);
    /// A picture was chosen but whoever asked for it has gone: the lock's check is switched back on.
    void abandonProfilePhoto();
    /// Uploads the picture as the profile photo, switches the lock's check back on and, once the backend took
    /// it, refreshes the user. Fails with the text to show: the backend's message, or photoUpdateFailed.
    QCoro::Task<Outcome<>> uploadProfilePhoto(QString path);
    /// The service's products in the order received; empty when the request fails.
    QCoro::Task<QList<Product>> fetchProducts();

    // ---- Account side: app PIN and duress PIN (home_controller_pin.cpp) ----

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

    // ---- Connection side (controller/connection/, wired in home_controller_connection.cpp) ----

    /// Connect, disconnect and switch, the catalogue and selection, multi-hop, rotation and reports.
    ConnectionController& connection() { return *m_connection; }
    const ConnectionController& connection() const { return *m_connection; }
    /// Controller start: the signed-in user then the catalogue, the state restore, the state reactions.
    void onInit();
    /// With a token: getUsers(), then the catalogue.
    QCoro::Task<> initState();
    void onClose();

signals:
    void currentUserChanged();

private:
    // Account side.
    void applyFetchedUser(const User& user);
    void clearToken();
    QCoro::Task<bool> postPin(QString path, QJsonObject body, QString hashKey, QString pin);
    QCoro::Task<Outcome<PinVerification>> verifyOnBackend(QString pin);
    /// The stored values' verdict (duress before app PIN); a match in an older form is rewritten in the current one.
    QCoro::Task<std::optional<PinVerification>> tryLocalPinVerify(QString pin);
    /// Stores the PIN's hash under `hashKey`, or removes the value when hashing failed (it no longer holds).
    QCoro::Task<> storePinHash(QString hashKey, QString pin);

    ApiClient& m_api;
    PreferenceStore& m_preferences;
    Clock& m_clock;
    DeviceInfo& m_device;
    std::optional<User> m_currentUser;
    PinHashing m_pinHashing{makeSystemPinHasher()};

    // Connection side.
    std::unique_ptr<ConnectionController> makeConnection();
    std::unique_ptr<ConnectionController> m_connection = makeConnection();
};
