// Two-factor authentication and the recovery-phrase password reset. The backend makes and checks every
// secret and code; the client only relays them and never stores them.
#include "controller/two_factor_controller.h"
#include "core/session_secrets.h"

#include "data/api/api_client.h"
#include "data/api/endpoints.h"

#include <QJsonDocument>

namespace {

/// The answer's "data" when it is an object.
std::optional<QJsonObject> dataObject(const ApiResponse& answer) {
    // A body that is not a JSON object reads as an empty object, so "data" is undefined and the
    // check below refuses it.
    const QJsonValue data = QJsonDocument::fromJson(answer.body.toUtf8()).object().value(QLatin1String("data"));
    if (!data.isObject())
        return std::nullopt;
    return data.toObject();
}

Outcome<QJsonObject> dataOrFailure(const ApiResponse& answer, const QString& failure) {
    // Success needs both an OK status and an object under "data"; an OK answer without one still
    // fails with `failure`.
    const std::optional<QJsonObject> data = answer.isOk() ? dataObject(answer) : std::nullopt;
    return data ? Outcome<QJsonObject>::success(*data) : Outcome<QJsonObject>::failure(failure);
}

} // namespace

TwoFactorController::TwoFactorController(ApiClient& api, QObject* parent) : QObject(parent), m_api(api) {}

QCoro::Task<Outcome<QJsonObject>> TwoFactorController::setup2fa() {
    // Signed-in calls refresh the headers first; the two recovery-phrase calls below do not.
    m_api.updateHeader(true);
    const ApiResponse answer = co_await m_api.postData(QString(Endpoint::twoFactorSetup), QJsonObject());
    Outcome<QJsonObject> setup = dataOrFailure(answer, twoFactorSetupFailed);
    // The secret and the otpauth URL reach SessionSecrets only after a successful setup; a missing
    // key passes an empty string.
    if (setup.succeeded()) {
        SessionSecrets::remember(setup.value().value(QStringLiteral("secret")).toString());
        SessionSecrets::remember(setup.value().value(QStringLiteral("otpauth_url")).toString());
    }
    co_return setup;
}

QCoro::Task<bool> TwoFactorController::verify2fa(QString code) {
    m_api.updateHeader(true);
    const QJsonObject body{{QStringLiteral("code"), code}};
    const ApiResponse answer = co_await m_api.postData(QString(Endpoint::twoFactorVerify), body);
    // Only the status counts; the body is ignored, so a refusal carries no text.
    co_return answer.isOk();
}

QCoro::Task<bool> TwoFactorController::toggle2fa(bool enabled) {
    m_api.updateHeader(true);
    const QJsonObject body{{QStringLiteral("enabled"), enabled}};
    const ApiResponse answer = co_await m_api.postData(QString(Endpoint::twoFactorToggle), body);
    co_return answer.isOk();
}

QCoro::Task<Outcome<QJsonObject>> TwoFactorController::verifyRecoveryPhrase(QString userName, QString phrase) {
    // Signed out at this point: the headers are not refreshed.
    SessionSecrets::remember(phrase);
    const QJsonObject body{{QStringLiteral("username"), userName}, {QStringLiteral("recovery_phrase"), phrase}};
    const ApiResponse answer = co_await m_api.postData(QString(Endpoint::verifyPhrase), body);
    co_return dataOrFailure(answer, invalidRecoveryPhrase);
}

QCoro::Task<bool> TwoFactorController::resetPasswordWithPhrase(QString password, QString confirmation,
                                                               QString resetToken, QString code, QString userName) {
    SessionSecrets::remember(password);
    SessionSecrets::remember(resetToken);
    QJsonObject body{{QStringLiteral("username"), userName},
                     {QStringLiteral("reset_token"), resetToken},
                     {QStringLiteral("password"), password},
                     {QStringLiteral("password_confirmation"), confirmation}};
    // An empty code leaves out the "totp_code" key entirely rather than sending an empty value.
    if (!code.isEmpty())
        body.insert(QStringLiteral("totp_code"), code);
    const ApiResponse answer = co_await m_api.postData(QString(Endpoint::resetWithPhrase), body);
    co_return answer.isOk();
}
