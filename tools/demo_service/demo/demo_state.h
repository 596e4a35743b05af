#pragma once
// Everything the demo service remembers between requests, and its JSON form for the optional state file.

#include "demo/account.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>

namespace demo {

struct Notification {
    int id = 0;
    int accountId = 0;
    QString title;
    QString body;
    QString imageUrl;
    QString actionUrl;
    QDateTime createdAt;
    bool isRead = false;
    bool delivered = false; // already handed out by the "new notifications" listing

    QJsonObject toApiJson() const;
};

/// A connect or disconnect report as the service received it.
struct ConnectionReport {
    QString kind; // "connect" or "disconnect"
    int accountId = 0;
    int connectionId = 0; // 0 when the report named none
    QJsonObject body;
    QDateTime receivedAt;
};

struct StoredFile {
    QByteArray contentType;
    QByteArray bytes;
};

struct ResetGrant {
    int accountId = 0;
    QDateTime expiresAt;
    int wrongCodes = 0; // the grant ends at the limit, so a code cannot be guessed within its time
};

struct DemoState {
    QMap<int, Account> accounts;
    QHash<QString, int> tokenHashes;        // SHA-256 hex of an access token -> account id
    QHash<QString, ResetGrant> resetGrants; // SHA-256 hex of a reset token -> grant
    QList<Notification> notifications;
    QList<ConnectionReport> reports;
    QHash<QString, StoredFile> uploads; // served path -> file
    int nextAccountId = 1;
    int nextNotificationId = 1;
    int nextConnectionId = 1;
    int nextUploadId = 1;

    Account* accountByToken(const QString& token);
    /// By user name, or by e-mail address (case-insensitive).
    Account* accountByLogin(const QString& login);
    const Account* accountByLogin(const QString& login) const;
    /// A fresh access token for the account.
    QString issueToken(int accountId);
    void revokeToken(const QString& token);
    void revokeAllTokens(int accountId);
    /// The account and everything that belongs to it.
    void removeAccount(int accountId);

    QJsonObject toJson() const;
    static DemoState fromJson(const QJsonObject& object);
};

/// SHA-256 hex: how tokens are looked up without keeping them.
QString tokenDigest(const QString& token);

} // namespace demo
