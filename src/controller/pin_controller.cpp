// The app PIN and the duress PIN: setting them on the backend and recognising an entered PIN, with local
// salted, slow hashes so that the lock works without the backend and is the only judge while the tunnel is up.
#include "controller/pin_controller.h"
#include "core/session_secrets.h"

#include "controller/account_controller.h"
#include "controller/connection/connection_controller.h"

#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "data/api/api_client.h"
#include "data/api/endpoints.h"
#include "service/vpn_stage.h"

#include <QJsonDocument>
#include <QPointer>

PinController::PinController(ApiClient& api, PreferenceStore& preferences, const ConnectionController& connection,
                             const AccountController& account, QObject* parent)
    : QObject(parent), m_api(api), m_preferences(preferences), m_connection(connection), m_account(account) {}

// Swaps the hasher inside a new PinHashing, so hashes and checks started afterwards use it; the
// system hasher is the default.
void PinController::usePinHasher(std::shared_ptr<const PinHasher> hasher) {
    m_pinHashing = PinHashing(std::move(hasher));
}

QCoro::Task<> PinController::storePinHash(QString hashKey, QString pin) {
    // Hashing runs on a pool thread, so the controller may be destroyed during the await; the
    // QPointer turns that into a return that touches no member.
    QPointer<PinController> self(this);
    const QString hashed = co_await m_pinHashing.hash(pin);
    if (!self)
        co_return;
    // An empty result means hashing failed, so the key is removed rather than left holding the
    // hash of an earlier PIN.
    if (hashed.isEmpty())
        m_preferences.remove(hashKey);
    else
        m_preferences.write(hashKey, hashed);
}

QCoro::Task<bool> PinController::postPin(QString path, QJsonObject body, QString hashKey, QString pin) {
    QPointer<PinController> self(this);
    for (const QJsonValue& value : std::as_const(body))
        SessionSecrets::remember(value.toString());
    m_api.updateHeader(true);
    // The token is taken before the request; when isStoredToken rejects it as the answer arrives,
    // the answer is ignored and no hash is written.
    const std::optional<QString> token = m_api.currentToken();
    const ApiResponse answer = co_await m_api.postData(path, body);
    if (!answer.isOk() || !self || !m_api.isStoredToken(token))
        co_return false;
    co_await storePinHash(hashKey, pin);
    // Reports true whenever the backend accepted and the controller outlived the hashing, even if
    // storePinHash had to remove the key.
    co_return static_cast<bool>(self);
}

// The three setters differ only in endpoint, JSON field names and which local key receives the
// hash of the new PIN.
QCoro::Task<bool> PinController::pinSet(QString pin) {
    return postPin(QString(Endpoint::pinSet), QJsonObject{{QStringLiteral("pin"), pin}}, QString(PrefKey::pinHashLocal),
                   pin);
}

QCoro::Task<bool> PinController::pinSetDuress(QString pin) {
    return postPin(QString(Endpoint::pinSetDuress), QJsonObject{{QStringLiteral("duress_pin"), pin}},
                   QString(PrefKey::duressPinHashLocal), pin);
}

QCoro::Task<bool> PinController::pinChange(QString currentPin, QString newPin) {
    return postPin(QString(Endpoint::pinChange),
                   QJsonObject{{QStringLiteral("old_pin"), currentPin}, {QStringLiteral("new_pin"), newPin}},
                   QString(PrefKey::pinHashLocal), newPin);
}

QCoro::Task<std::optional<PinVerification>> PinController::tryLocalPinVerify(QString pin) {
    QPointer<PinController> self(this);
    const PinHashing::LocalCheck check =
        co_await m_pinHashing.check(pin, m_preferences.textValue(PrefKey::pinHashLocal).value_or(QString()),
                                    m_preferences.textValue(PrefKey::duressPinHashLocal).value_or(QString()));
    // No match, or a destroyed controller, yields nothing so that pinVerify can fall back to the
    // backend.
    if (!self || check.match == PinHashing::Match::none)
        co_return std::nullopt;
    const bool isDuress = check.match == PinHashing::Match::duressPin;
    // An outdated match is rewritten under its own key before the success is reported, e.g. a
    // duress match is rehashed into duressPinHashLocal.
    if (check.outdated)
        co_await storePinHash(QString(isDuress ? PrefKey::duressPinHashLocal : PrefKey::pinHashLocal), pin);
    co_return PinVerification{true, isDuress};
}

QCoro::Task<Outcome<PinVerification>> PinController::pinVerify(QString pin) {
    QPointer<PinController> self(this);
    SessionSecrets::remember(pin);
    // Connected or KillSwitchActive counts as the tunnel being up; then a local miss ends in
    // incorrectPin without asking the backend.
    const bool tunnelUp = stageIsAny(m_connection.vpnState(), {VpnStage::Connected, VpnStage::KillSwitchActive});
    const bool hashStored =
        m_preferences.contains(PrefKey::pinHashLocal) || m_preferences.contains(PrefKey::duressPinHashLocal);
    // With neither hash stored, the local check is skipped and the backend alone decides.
    if (hashStored) {
        if (const std::optional<PinVerification> local = co_await tryLocalPinVerify(pin))
            co_return Outcome<PinVerification>::success(*local);
        if (tunnelUp || !self)
            co_return Outcome<PinVerification>::failure(incorrectPin);
    }
    co_return co_await verifyOnBackend(pin);
}

QCoro::Task<Outcome<PinVerification>> PinController::verifyOnBackend(QString pin) {
    QPointer<PinController> self(this);
    m_api.updateHeader(true);
    const std::optional<QString> token = m_api.currentToken();
    const QJsonObject body{{QStringLiteral("pin"), pin}};
    const ApiResponse answer = co_await m_api.postData(QString(Endpoint::pinVerify), body);
    // A destroyed controller or a changed token voids the answer, and the stored hashes are not
    // tried either.
    if (!self || !m_api.isStoredToken(token))
        co_return Outcome<PinVerification>::failure(incorrectPin);
    if (answer.isOk()) {
        // Any 200 is a match; only "data" must have a readable shape (an object or null).
        const QJsonDocument document = QJsonDocument::fromJson(answer.body.toUtf8());
        const QJsonValue data = document.object().value(QLatin1String("data"));
        // A body that is not a JSON object, or whose data is an array, string, number or boolean,
        // is treated as a refusal and falls through to the local check.
        if (document.isObject() && (data.isObject() || data.isNull() || data.isUndefined())) {
            // Only a JSON true marks duress; "is_duress": 1 or "true" counts as the app PIN.
            const bool isDuress = data.toObject().value(QLatin1String("is_duress")) == QJsonValue(true);
            co_await storePinHash(QString(isDuress ? PrefKey::duressPinHashLocal : PrefKey::pinHashLocal), pin);
            co_return Outcome<PinVerification>::success(PinVerification{true, isDuress});
        }
    }
    // A refusal or a failed request still succeeds when a stored hash recognises the PIN.
    if (const std::optional<PinVerification> local = co_await tryLocalPinVerify(pin); local && self)
        co_return Outcome<PinVerification>::success(*local);
    co_return Outcome<PinVerification>::failure(incorrectPin);
}

void PinController::markPinSet() {
    m_preferences.write(PrefKey::isPinSet, true);
    m_preferences.write(PrefKey::isPinEnabled, true);
}

void PinController::markDuressPinSet() {
    m_preferences.write(PrefKey::isDuressPinSet, true);
    m_preferences.write(PrefKey::isDuressPinEnabled, true);
}

void PinController::setSkipPinCheck(bool skip) {
    m_preferences.write(PrefKey::skipPinCheck, skip);
}

bool PinController::hasPin() const {
    const std::optional<User>& user = m_account.currentUser();
    // Only a record that explicitly says yes decides here; otherwise the stored isPinSet flag must
    // be exactly true.
    if (user && user->hasPin == true)
        return true;
    return m_preferences.boolValue(PrefKey::isPinSet) == std::optional<bool>(true);
}
