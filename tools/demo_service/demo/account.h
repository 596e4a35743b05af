#pragma once
// One account of the demo service. Secrets are kept as salted hashes (see secrets.h); only the 2FA secret is
// kept as is, since codes are computed from it.

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace demo {

struct Account {
    int id = 0;
    QString username;
    QString email;
    QString name;
    QString displayName;
    QString phone;
    QString firstName;
    QString lastName;
    QString deviceId;
    QString loginMode = QStringLiteral("standard");
    QString passwordHash;
    QString pinHash;
    QString duressPinHash;
    QString phraseHash;
    bool pinEnabled = false;
    bool duressPinEnabled = false;
    QString totpSecret;        // base32; set once a code was verified
    QString pendingTotpSecret; // base32; from setup until verified
    bool twoFactorEnabled = false;
    qint64 lastTotpStep = -1; // the step of the last code accepted: it and older ones are never taken again
    QString profileImage;     // path the service serves the picture at; empty when none
    QDateTime createdAt;
    QDateTime updatedAt;

    bool hasTwoFactor() const { return !totpSecret.isEmpty(); }
    /// The user record as the API answers it.
    QJsonObject toUserJson() const;
    /// Everything, for the state file.
    QJsonObject toStateJson() const;
    static Account fromStateJson(const QJsonObject& object);
};

/// ISO 8601 in UTC with milliseconds and "Z"; null for an invalid time.
QJsonValue isoTime(const QDateTime& time);

} // namespace demo
