#pragma once
// Two-factor authentication (setup, the first code, the switch) and the recovery-phrase password reset. Registered
// lazily; pages get it from their route factories. Refusals that carry a text hand back an Outcome.

#include "controller/outcome.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <QCoroTask>

class ApiClient;

class TwoFactorController : public QObject {
    Q_OBJECT

public:
    static inline const QString twoFactorSetupFailed = QStringLiteral("Failed to setup 2FA");
    static inline const QString invalidRecoveryPhrase = QStringLiteral("Invalid recovery phrase");

    explicit TwoFactorController(ApiClient& api, QObject* parent = nullptr);

    /// "secret", "otpauth_url" and "account_name"; fails with twoFactorSetupFailed.
    QCoro::Task<Outcome<QJsonObject>> setup2fa();
    QCoro::Task<bool> verify2fa(QString code);
    QCoro::Task<bool> toggle2fa(bool enabled);
    /// "reset_token" and "requires_2fa"; fails with invalidRecoveryPhrase.
    QCoro::Task<Outcome<QJsonObject>> verifyRecoveryPhrase(QString userName, QString phrase);
    /// `code` is sent only when non-empty.
    QCoro::Task<bool> resetPasswordWithPhrase(QString password, QString confirmation, QString resetToken, QString code,
                                              QString userName);

private:
    ApiClient& m_api;
};
