// The app PIN and the duress PIN: setting them on the backend and recognising an entered PIN, with local
// hashes so that the lock works without the backend and is the only judge while the tunnel is up.
#include "controller/home_controller.h"
#include "core/session_secrets.h"

#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "data/api/api_client.h"
#include "data/api/endpoints.h"
#include "service/vpn_stage.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QPointer>

QString HomeController::hashPin(const QString& pin) {
    // SHA-256 of the PIN's UTF-8 bytes as 64 lowercase hex characters. The same PIN always gives
    // the same text, which is what tryLocalPinVerify compares.
    return QString::fromLatin1(QCryptographicHash::hash(pin.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QCoro::Task<bool> HomeController::postPin(QString path, QJsonObject body, QString hashKey, QString hashedPin) {
    QPointer<HomeController> self(this);
    // Every body value is a PIN, so each is remembered for the diagnostics scrubber before it is
    // sent.
    for (const QJsonValue& pin : std::as_const(body))
        SessionSecrets::remember(pin.toString());
    m_api.updateHeader(true);
    // The token is captured before the request. If it has changed, or the controller is gone, by
    // the time the answer arrives, the result is dropped and no hash is stored.
    const std::optional<QString> token = m_api.currentToken();
    const ApiResponse answer = co_await m_api.postData(path, body);
    if (!answer.isOk() || !self || !m_api.isStoredToken(token))
        co_return false;
    // The local hash is written only after the backend accepts the PIN, so the offline check never
    // knows a PIN the backend refused.
    m_preferences.write(hashKey, hashedPin);
    co_return true;
}

QCoro::Task<bool> HomeController::pinSet(QString pin) {
    return postPin(QString(Endpoint::pinSet), QJsonObject{{QStringLiteral("pin"), pin}}, QString(PrefKey::pinHashLocal),
                   hashPin(pin));
}

QCoro::Task<bool> HomeController::pinSetDuress(QString pin) {
    return postPin(QString(Endpoint::pinSetDuress), QJsonObject{{QStringLiteral("duress_pin"), pin}},
                   QString(PrefKey::duressPinHashLocal), hashPin(pin));
}

QCoro::Task<bool> HomeController::pinChange(QString currentPin, QString newPin) {
    // A change stores the new PIN's hash under the normal key, overwriting the old hash.
    return postPin(QString(Endpoint::pinChange),
                   QJsonObject{{QStringLiteral("old_pin"), currentPin}, {QStringLiteral("new_pin"), newPin}},
                   QString(PrefKey::pinHashLocal), hashPin(newPin));
}

std::optional<PinVerification> HomeController::tryLocalPinVerify(const QString& pin) const {
    const QString hash = hashPin(pin);
    // Duress first: if both hashes are equal, the PIN must still trigger the duress response.
    if (m_preferences.textValue(PrefKey::duressPinHashLocal) == hash)
        return PinVerification{true, true};
    if (m_preferences.textValue(PrefKey::pinHashLocal) == hash)
        return PinVerification{true, false};
    return std::nullopt;
}

QCoro::Task<Outcome<PinVerification>> HomeController::pinVerify(QString pin) {
    SessionSecrets::remember(pin);
    // Both connected and kill-switch-active count as the tunnel being up.
    const bool tunnelUp = m_vpnState == VpnStage::connected || m_vpnState == VpnStage::killSwitchActive;
    const bool hashStored =
        m_preferences.contains(PrefKey::pinHashLocal) || m_preferences.contains(PrefKey::duressPinHashLocal);
    // With a local hash, a match answers at once. A mismatch is final while the tunnel is up;
    // otherwise the backend decides.
    if (hashStored) {
        if (const std::optional<PinVerification> local = tryLocalPinVerify(pin))
            co_return Outcome<PinVerification>::success(*local);
        if (tunnelUp)
            co_return Outcome<PinVerification>::failure(incorrectPin);
    }
    co_return co_await verifyOnBackend(pin);
}

QCoro::Task<Outcome<PinVerification>> HomeController::verifyOnBackend(QString pin) {
    QPointer<HomeController> self(this);
    m_api.updateHeader(true);
    const std::optional<QString> token = m_api.currentToken();
    const QJsonObject body{{QStringLiteral("pin"), pin}};
    const ApiResponse answer = co_await m_api.postData(QString(Endpoint::pinVerify), body);
    // A vanished controller or a changed token counts as an incorrect PIN.
    if (!self || !m_api.isStoredToken(token))
        co_return Outcome<PinVerification>::failure(incorrectPin);
    if (answer.isOk()) {
        // Any 200 is a match; only "data" must have a readable shape (an object or null).
        const QJsonDocument document = QJsonDocument::fromJson(answer.body.toUtf8());
        const QJsonValue data = document.object().value(QLatin1String("data"));
        // Absent, null or object data is accepted. For example, {"data": {"is_duress": true}}
        // marks a duress PIN, while {"data": null} reads as a normal PIN. A non-object body or any
        // other data falls through.
        if (document.isObject() && (data.isObject() || data.isNull() || data.isUndefined())) {
            const bool isDuress = data.toObject().value(QLatin1String("is_duress")) == QJsonValue(true);
            // The hash learned here lets later checks pass without the backend.
            m_preferences.write(isDuress ? PrefKey::duressPinHashLocal : PrefKey::pinHashLocal, hashPin(pin));
            co_return Outcome<PinVerification>::success(PinVerification{true, isDuress});
        }
    }
    // A failed or unreadable answer still accepts a PIN whose local hash matches.
    if (const std::optional<PinVerification> local = tryLocalPinVerify(pin))
        co_return Outcome<PinVerification>::success(*local);
    co_return Outcome<PinVerification>::failure(incorrectPin);
}

void HomeController::markPinSet() {
    m_preferences.write(PrefKey::isPinSet, true);
    m_preferences.write(PrefKey::isPinEnabled, true);
}

void HomeController::markDuressPinSet() {
    m_preferences.write(PrefKey::isDuressPinSet, true);
    m_preferences.write(PrefKey::isDuressPinEnabled, true);
}

void HomeController::setSkipPinCheck(bool skip) {
    m_preferences.write(PrefKey::skipPinCheck, skip);
}

bool HomeController::hasPin() const {
    // A user record saying the PIN is set wins. Otherwise only a stored isPinSet of true counts,
    // and an absent key means no PIN.
    if (m_currentUser && m_currentUser->hasPin == true)
        return true;
    return m_preferences.boolValue(PrefKey::isPinSet) == std::optional<bool>(true);
}
