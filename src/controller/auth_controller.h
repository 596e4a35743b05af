#pragma once
// Sign-in, account creation and password change behind the sign-in screens and the account page.
// Refused requests come back as a ResponseModel with the backend's error text; isLoading is true while a
// request runs. Registered lazily; the screens find it in the registry.

#include "controller/outcome.h"
#include "data/api/api_response.h"
#include "model/response_model.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

class ApiClient;
class DeviceInfo;
class PreferenceStore;

/// What the registration form sends; empty optional values are left out of the request.
struct RegistrationForm {
    QString name;
    QString email;
    QString password;
    QString phone;
    QString displayName;
    QString firstName;
    QString lastName;
    QString userName;
};

class AuthController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)

public:
    AuthController(ApiClient& api, PreferenceStore& preferences, DeviceInfo& device, QObject* parent = nullptr);

    bool isLoading() const { return m_isLoading; }
    /// Ends a busy state that a failed operation left on (see registration).
    void updateError() { setLoading(false); }

    /// `userName` is already trimmed. On success the message is the answer body and the token is stored.
    QCoro::Task<ResponseModel> login(QString userName, QString password);
    QCoro::Task<ApiResponse> loginClient(QString userName, QString password);
    /// Stores the token and makes every later call carry it.
    void saveUserToken(const QString& token);
    QString getDeviceId() const;

    /// Fails only when a 200 answer cannot be read; isLoading then stays on until updateError().
    QCoro::Task<Outcome<ResponseModel>> registration(RegistrationForm form);
    QCoro::Task<ApiResponse> registrationClient(QString deviceId, RegistrationForm form);
    static bool isEmailValid(const QString& text);

    /// The first thing wrong with a password change form, as the text to show; nothing when it can be sent.
    static std::optional<QString> passwordChangeProblem(const QString& currentPassword, const QString& newPassword,
                                                        const QString& confirmation);
    /// Fails only when a 200 answer cannot be read; isLoading then stays on until updateError().
    QCoro::Task<Outcome<ResponseModel>> changePasswordWithOld(QString currentPassword, QString newPassword,
                                                              QString confirmation);

signals:
    void isLoadingChanged();

private:
    void setLoading(bool loading);

    ApiClient& m_api;
    PreferenceStore& m_preferences;
    DeviceInfo& m_device;
    bool m_isLoading = false;
};
