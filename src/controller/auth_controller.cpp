/*
 * Sends sign-in, registration and password-change requests through the shared API client and turns
 * the answers into ResponseModel or Outcome values for the screens. Each request-sending operation
 * sets isLoading, awaits the request, and then uses a QPointer to check that the controller still
 * exists before it touches any state; when it is gone, an empty result comes back and nothing is
 * stored. A successful sign-in or registration stores the access token under the bearer key and
 * calls updateHeader(true) on the client. Sign-in and registration both send the device id read
 * from the device info.
 */
#include "controller/auth_controller.h"
#include "core/session_secrets.h"

#include "controller/device_id.h"
#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "data/api/api_client.h"
#include "data/api/endpoints.h"
#include "model/register_model.h"

#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>

namespace {

/// The token of a sign-in or registration answer, or nothing when the body cannot be read at all. A readable
/// answer without a token gives the empty text.
std::optional<QString> accessToken(const QString& body) {
    // When the typed read succeeds, a missing data block or missing token gives the empty text,
    // never nothing.
    if (const std::optional<RegisterModel> model = registerModelFromJson(body))
        return model->data ? model->data->accessToken.value_or(QString()) : QString();
    // The typed read fails on any odd member type; the token may still be there.
    const QJsonValue data = QJsonDocument::fromJson(body.toUtf8()).object().value(QLatin1String("data"));
    const QJsonValue token = data.toObject().value(QLatin1String("access_token"));
    // On this fallback path, a data value that is not an object, or a token that is a number or an
    // object, gives nothing, so the caller stores no token.
    if (!data.isObject() || !(token.isString() || token.isNull() || token.isUndefined()))
        return std::nullopt;
    // A null or missing token converts to the empty text.
    return token.toString();
}

// A refused result keeps the answer's status code and carries no field errors.
ResponseModel refused(const ApiResponse& answer, QString message) {
    return ResponseModel{false, std::move(message), answer.statusCode, {}};
}

/// A refused registration's complaint, under the field it is about. The API client hands on only the answer's
/// message; a validation answer (422) starts it with the field's name, "The display name is required.", so the
/// field is read from there: its words joined by "_" are the field's key in the request.
QMap<QString, QString> fieldErrorsOf(const ApiResponse& answer, const QString& message) {
    // Built once and shared by all calls. It captures one or two lowercase words after "The": "The
    // display name is required." gives "display name", and "The email has already been taken."
    // gives "email".
    static const QRegularExpression named(
        QStringLiteral("^The ([a-z]+(?: [a-z]+)?) (?:must|is|has|field|may|does)\\b"));
    const QRegularExpressionMatch match = named.match(message);
    // The result is an empty map unless the status is 422 and the message matches, so a matching
    // message with status 400 gives no field errors.
    if (answer.statusCode != 422 || !match.hasMatch())
        return {};
    // Example: "display name" becomes the key "display_name", mapped to the whole message.
    return {{match.captured(1).replace(QLatin1Char(' '), QLatin1Char('_')), message}};
}

} // namespace

// Only references are kept, so the client, the store and the device info must outlive the
// controller.
AuthController::AuthController(ApiClient& api, PreferenceStore& preferences, DeviceInfo& device, QObject* parent)
    : QObject(parent), m_api(api), m_preferences(preferences), m_device(device) {}

// The signal is emitted only on a real change, so repeated calls with the same value stay quiet.
void AuthController::setLoading(bool loading) {
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

QString AuthController::getDeviceId() const {
    return readDeviceId(m_device);
}

// Registration also calls this with the empty text when the answer has no token, and that empty
// text is then stored.
void AuthController::saveUserToken(const QString& token) {
    m_preferences.write(PrefKey::bearerToken, token);
    m_api.updateHeader(true);
}

QCoro::Task<ApiResponse> AuthController::loginClient(QString userName, QString password) {
    // Kept from a diagnostics report wherever they turn up.
    SessionSecrets::remember(userName);
    // Both the user name and the password are remembered before the request goes out.
    SessionSecrets::remember(password);
    const QJsonObject body{{QStringLiteral("username"), userName},
                           {QStringLiteral("password"), password},
                           {QStringLiteral("device_id"), getDeviceId()}};
    // A refused sign-in must not erase a stored token.
    co_return co_await m_api.postData(QString(Endpoint::login), body, true);
}

// The message is the raw answer body both on success and on refusal; only success stores a token.
QCoro::Task<ResponseModel> AuthController::login(QString userName, QString password) {
    QPointer<AuthController> self(this);
    setLoading(true);
    const ApiResponse answer = co_await loginClient(userName, password);
    // The controller was destroyed during the request: an empty ResponseModel comes back, and
    // isLoading is not touched.
    if (!self)
        co_return ResponseModel{};
    ResponseModel result = refused(answer, answer.body);
    if (answer.isOk()) {
        // A body with no readable token stores nothing, yet the sign-in still reports success.
        if (const std::optional<QString> token = accessToken(answer.body))
            saveUserToken(*token);
        result = ResponseModel{true, answer.body, std::nullopt, {}};
    }
    setLoading(false);
    co_return result;
}

bool AuthController::isEmailValid(const QString& text) {
    // \z rather than $: a trailing line break must not pass.
    static const QRegularExpression pattern(QStringLiteral(R"(^[\w-]+(\.[\w-]+)*@([\w-]+\.)+[a-zA-Z]{2,7}\z)"));
    return pattern.match(text).hasMatch();
}

QCoro::Task<ApiResponse> AuthController::registrationClient(QString deviceId, RegistrationForm form) {
    // These five keys are always sent, even when their values are empty.
    QJsonObject body{{QStringLiteral("email"), form.email},
                     {QStringLiteral("password"), form.password},
                     {QStringLiteral("device_id"), deviceId},
                     {QStringLiteral("display_name"), form.displayName},
                     {QStringLiteral("username"), form.userName}};
    const auto addWhenGiven = [&body](const char* key, const QString& value) {
        if (!value.isEmpty())
            body.insert(QLatin1String(key), value);
    };
    // Example: an empty phone leaves the "phone" key out of the body.
    addWhenGiven("name", form.name);
    addWhenGiven("phone", form.phone);
    addWhenGiven("first_name", form.firstName);
    addWhenGiven("last_name", form.lastName);
    co_return co_await m_api.postData(QString(Endpoint::registration), body);
}

// A refusal still comes back as success carrying a refused ResponseModel; only an ok answer that
// cannot be read turns into a failure.
QCoro::Task<Outcome<ResponseModel>> AuthController::registration(RegistrationForm form) {
    QPointer<AuthController> self(this);
    setLoading(true);
    const ApiResponse answer = co_await registrationClient(getDeviceId(), std::move(form));
    if (!self)
        co_return Outcome<ResponseModel>::success(ResponseModel{});
    if (answer.isOk()) {
        const std::optional<RegisterModel> model = registerModelFromJson(answer.body);
        if (!model)
            co_return Outcome<ResponseModel>::failure(QStringLiteral("Unreadable registration answer"));
        // A readable answer without a token stores the empty text.
        saveUserToken(model->data ? model->data->accessToken.value_or(QString()) : QString());
        setLoading(false);
        co_return Outcome<ResponseModel>::success(ResponseModel{true, answer.body, std::nullopt, {}});
    }
    // The message is the JSON "message" string when there is one, and otherwise the whole body.
    // Example: a 422 answer with {"message":"The email has already been taken."} gives the field
    // error {email: that text}.
    QString message = answer.body;
    const QJsonValue bodyMessage =
        QJsonDocument::fromJson(answer.body.toUtf8()).object().value(QLatin1String("message"));
    if (bodyMessage.isString())
        message = bodyMessage.toString();
    setLoading(false);
    ResponseModel result = refused(answer, message);
    result.fieldErrors = fieldErrorsOf(answer, message);
    co_return Outcome<ResponseModel>::success(std::move(result));
}

// The fields are sent as given; passwordChangeProblem is not applied here.
QCoro::Task<Outcome<ResponseModel>> AuthController::changePasswordWithOld(QString currentPassword, QString newPassword,
                                                                          QString confirmation) {
    QPointer<AuthController> self(this);
    setLoading(true);
    const QJsonObject body{{QStringLiteral("old_password"), currentPassword},
                           {QStringLiteral("password"), newPassword},
                           {QStringLiteral("password_confirmation"), confirmation}};
    const ApiResponse answer = co_await m_api.postData(QString(Endpoint::changePassword), body);
    if (!self)
        co_return Outcome<ResponseModel>::success(ResponseModel{});
    if (!answer.isOk()) {
        setLoading(false);
        // Unlike refused(), this refusal carries no status code, and its message is the raw body.
        co_return Outcome<ResponseModel>::success(ResponseModel{false, answer.body, std::nullopt, {}});
    }
    const std::optional<Response1Model> model = response1ModelFromJson(answer.body);
    if (!model)
        co_return Outcome<ResponseModel>::failure(QStringLiteral("Unreadable password change answer"));
    setLoading(false);
    // On success the message is the answer's own "message" field, not the body.
    co_return Outcome<ResponseModel>::success(ResponseModel{true, model->message, std::nullopt, {}});
}

// The checks run in order and the first one that fails is returned. Example: current "x", new
// "short1" and confirmation "other" give the length text, because length is checked before the
// match.
std::optional<QString> AuthController::passwordChangeProblem(const QString& currentPassword, const QString& newPassword,
                                                             const QString& confirmation) {
    if (currentPassword.isEmpty())
        return tr("Enter your current password!");
    if (newPassword.isEmpty())
        return tr("Enter your new password!");
    // size() counts UTF-16 code units, so eight characters outside the basic plane count as
    // sixteen.
    if (newPassword.size() < 8)
        return tr("Password must be at least 8 characters!");
    if (confirmation != newPassword)
        return tr("Passwords do not match!");
    return std::nullopt;
}
