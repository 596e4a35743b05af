// The signed-in user's record: refresh, cache, sign-out and account deletion.
#include "controller/account_controller.h"
#include "core/session_secrets.h"

#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "data/api/api_client.h"
#include "data/api/endpoints.h"
#include "model/register_model.h"
#include "core/log.h"

#include <QJsonDocument>
#include <QPointer>

namespace {

/// The user inside an answer's or the cache's JSON text, whatever the type of the other members.
std::optional<User> userFromText(const QString& text, QLatin1StringView member) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue value = member.isEmpty() ? QJsonValue(document.object()) : document.object().value(member);
    if (!value.isObject())
        return std::nullopt;
    return User::fromJson(value.toObject());
}

QString jsonText(const User& user) {
    return QString::fromUtf8(user.toJson().toJsonText());
}

QCoro::Task<> tellBackendSignedOut(ApiClient& api) {
    const ApiResponse answer = co_await api.postData(QString(Endpoint::logout), QJsonObject());
    if (!answer.isOk())
        logEvent("Auth",
                 QStringLiteral("Logout API error (non-blocking): %1 %2").arg(answer.statusCode).arg(answer.body));
}

} // namespace

AccountController::AccountController(ApiClient& api, PreferenceStore& preferences, QObject* parent)
    : QObject(parent), m_api(api), m_preferences(preferences) {}

void AccountController::setCurrentUser(std::optional<User> user) {
    const bool same =
        user.has_value() == m_currentUser.has_value() && (!user || jsonText(*user) == jsonText(*m_currentUser));
    if (same)
        return;
    m_currentUser = std::move(user);
    emit currentUserChanged();
}

QString AccountController::apiBaseUrl() const {
    return m_api.apiBaseUrl();
}

QCoro::Task<> AccountController::getUsers() {
    QPointer<AccountController> self(this);
    m_api.updateHeader(true);
    const std::optional<QString> token = m_api.currentToken();
    const ApiResponse answer = co_await m_api.getData(QString(Endpoint::user));
    if (!self)
        co_return;
    // Signed out, wiped or signed in again meanwhile: this answer belongs to a session that is gone. A refusal
    // may have emptied the stored token itself just now; it still signs out, as no other session started.
    const bool refused = answer.statusCode == 401 || answer.statusCode == 405;
    if (!m_api.isStoredToken(token) && !(refused && m_api.isStoredToken(QString())))
        co_return;
    if (answer.isOk()) {
        // The record is read from "data" directly, so a "status" of any type does not lose it.
        if (const std::optional<User> user = userFromText(answer.body, QLatin1StringView("data")))
            applyFetchedUser(*user);
        co_return;
    }
    if (refused) {
        setCurrentUser(std::nullopt);
        m_preferences.remove(PrefKey::cachedUser);
        clearToken();
        co_return;
    }
    loadUserFromCache();
}

void AccountController::applyFetchedUser(const User& user) {
    setCurrentUser(user);
    m_preferences.write(PrefKey::cachedUser, jsonText(user));
    m_preferences.write(PrefKey::isPinSet, user.hasPin == true);
    m_preferences.write(PrefKey::isDuressPinSet, user.hasDuressPin == true);
    // Once stored, the two switches belong to this device; the backend only seeds them.
    if (!m_preferences.contains(PrefKey::isPinEnabled))
        m_preferences.write(PrefKey::isPinEnabled, user.isPinEnabled.value_or(false));
    if (!m_preferences.contains(PrefKey::isDuressPinEnabled))
        m_preferences.write(PrefKey::isDuressPinEnabled, user.isDuressPinEnabled.value_or(false));
}

void AccountController::loadUserFromCache() {
    const QString cached = m_preferences.textValue(PrefKey::cachedUser).value_or(QString());
    if (cached.isEmpty())
        return;
    if (std::optional<User> user = userFromText(cached, QLatin1StringView()))
        setCurrentUser(std::move(user));
}

void AccountController::clearToken() {
    m_preferences.write(PrefKey::bearerToken, QString());
}

void AccountController::logOut() {
    setCurrentUser(std::nullopt);
    clearToken();
    for (QLatin1StringView key :
         {PrefKey::cachedUser, PrefKey::userName, PrefKey::userEmail, PrefKey::userId, PrefKey::loginMode,
          PrefKey::userPin, PrefKey::isPinSet, PrefKey::isPinEnabled, PrefKey::duressPin, PrefKey::isDuressPinSet,
          PrefKey::isDuressPinEnabled, PrefKey::pinHashLocal, PrefKey::duressPinHashLocal})
        m_preferences.remove(key);
    // Not re-reading the token: the logout call below still carries the one that was in use.
    m_api.updateHeader();
    tellBackendSignedOut(m_api);
}

void AccountController::signOutOnThisDevice() {
    m_preferences.remove(PrefKey::bearerToken);
    setCurrentUser(std::nullopt);
    // The session must end on the server too, or whoever holds the token could go on using it. The headers still
    // carry that token; the call is not waited for and a failure is only logged.
    tellBackendSignedOut(m_api);
}

QCoro::Task<Outcome<>> AccountController::deleteAccount(QString duressPin) {
    QPointer<AccountController> self(this);
    const QJsonObject body{{QStringLiteral("duress_pin"), duressPin}};
    const ApiResponse answer = co_await m_api.postData(QString(Endpoint::deleteAccount), body);
    if (!answer.isOk() || !self) {
        const QString error = QStringLiteral("Failed to delete account: %1").arg(answer.statusCode);
        logEvent("Auth", QStringLiteral("Error deleting account: %1").arg(error));
        co_return Outcome<>::failure(error);
    }
    setCurrentUser(std::nullopt);
    clearToken();
    co_return Outcome<>::success();
}

std::optional<QString> AccountController::adoptSignInAnswer(const QString& answerBody) {
    const std::optional<RegisterModel> answer = registerModelFromJson(answerBody);
    if (!answer || !answer->data)
        return std::nullopt;
    if (answer->data->user) {
        setCurrentUser(answer->data->user);
        m_preferences.write(PrefKey::cachedUser, jsonText(*answer->data->user));
    }
    if (answer->data->recoveryPhrase)
        SessionSecrets::remember(*answer->data->recoveryPhrase);
    return answer->data->recoveryPhrase;
}

void AccountController::wipeAllData() {
    m_preferences.wipe();
    setCurrentUser(std::nullopt);
    m_api.updateHeader(true);
}

QCoro::Task<Outcome<>> AccountController::deleteAccountAndWipe(QString duressPin) {
    QPointer<AccountController> self(this);
    m_preferences.write(PrefKey::skipPinCheck, true);
    const Outcome<> deleted = co_await deleteAccount(duressPin);
    if (!self)
        co_return deleted;
    if (!deleted.succeeded()) {
        m_preferences.write(PrefKey::skipPinCheck, false);
        co_return deleted;
    }
    logOut();
    // The client is now like a fresh install: no token, no settings, no consent, no PIN hashes.
    if (!m_preferences.wipe()) {
        logEvent("Auth", QStringLiteral("Error deleting account: the stored data could not be wiped"));
        m_preferences.write(PrefKey::skipPinCheck, false);
        co_return Outcome<>::failure(QStringLiteral("The stored data could not be wiped"));
    }
    co_return Outcome<>::success();
}
