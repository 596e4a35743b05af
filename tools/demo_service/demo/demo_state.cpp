/*
 * Holds the lookups and token bookkeeping for DemoState. Access tokens are never stored: only
 * their SHA-256 hex is kept, mapped to an account id, so each lookup hashes the presented token
 * first. Login lookup scans the accounts in id order. toJson and fromJson carry accounts, token
 * digests, notifications, uploads and the id counters. Reset grants and connection reports are not
 * written, so they start empty after a load.
 */
#include "demo/demo_state.h"

#include "demo/secrets.h"

#include <QCryptographicHash>
#include <QJsonArray>

namespace demo {

QString tokenDigest(const QString& token) {
    // The result is 64 lowercase hex characters, hashed from the UTF-8 bytes of the token.
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Empty URLs become null; created_at goes through isoTime, so an invalid time is null as well.
QJsonObject Notification::toApiJson() const {
    return {{"id", id},
            {"title", title},
            {"body", body},
            {"image_url", imageUrl.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(imageUrl)},
            {"action_url", actionUrl.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(actionUrl)},
            {"created_at", isoTime(createdAt)},
            {"is_read", isRead}};
}

// Lookup takes two steps: digest to id, then id to account. A token whose account was removed
// finds no account and gives null.
Account* DemoState::accountByToken(const QString& token) {
    if (token.isEmpty())
        return nullptr;
    const auto found = tokenHashes.constFind(tokenDigest(token));
    if (found == tokenHashes.constEnd())
        return nullptr;
    const auto account = accounts.find(found.value());
    return account == accounts.end() ? nullptr : &account.value();
}

Account* DemoState::accountByLogin(const QString& login) {
    // The non-const overload reuses the const search and only removes const from its result.
    return const_cast<Account*>(std::as_const(*this).accountByLogin(login));
}

// QMap iterates by ascending id, and the first match wins. If one account's e-mail equals
// another's user name, the lower id is returned.
const Account* DemoState::accountByLogin(const QString& login) const {
    if (login.isEmpty())
        return nullptr;
    for (const Account& account : accounts) {
        if (account.username.compare(login, Qt::CaseInsensitive) == 0 ||
            (!account.email.isEmpty() && account.email.compare(login, Qt::CaseInsensitive) == 0))
            return &account;
    }
    return nullptr;
}

// Only the digest is kept, so the returned string is the only copy of the token.
QString DemoState::issueToken(int accountId) {
    const QString token = newToken();
    tokenHashes.insert(tokenDigest(token), accountId);
    return token;
}

// Revoking an unknown token changes nothing.
void DemoState::revokeToken(const QString& token) {
    tokenHashes.remove(tokenDigest(token));
}

void DemoState::revokeAllTokens(int accountId) {
    tokenHashes.removeIf([accountId](const auto& entry) { return entry.value() == accountId; });
    // Password-reset grants for the account end together with its access tokens.
    resetGrants.removeIf([accountId](const auto& entry) { return entry.value().accountId == accountId; });
}

void DemoState::removeAccount(int accountId) {
    revokeAllTokens(accountId);
    notifications.removeIf([accountId](const Notification& n) { return n.accountId == accountId; });
    // The upload is looked up before the account is erased, because its key is the account's
    // profileImage path.
    if (const auto account = accounts.constFind(accountId); account != accounts.constEnd())
        uploads.remove(account->profileImage);
    accounts.remove(accountId);
}

QJsonObject DemoState::toJson() const {
    QJsonArray accountList;
    for (const Account& account : accounts)
        accountList.append(account.toStateJson());
    QJsonObject tokenMap;
    for (auto it = tokenHashes.constBegin(); it != tokenHashes.constEnd(); ++it)
        tokenMap.insert(it.key(), it.value());
    QJsonArray notificationList;
    for (const Notification& n : notifications) {
        // Each notification keeps its API form and adds the two fields that form omits, so
        // fromJson can read it back.
        QJsonObject entry = n.toApiJson();
        entry.insert("account_id", n.accountId);
        entry.insert("delivered", n.delivered);
        notificationList.append(entry);
    }
    QJsonObject uploadMap;
    for (auto it = uploads.constBegin(); it != uploads.constEnd(); ++it)
        uploadMap.insert(it.key(), QJsonObject{{"content_type", QString::fromLatin1(it->contentType)},
                                               {"bytes", QString::fromLatin1(it->bytes.toBase64())}});
    return {{"accounts", accountList},
            {"tokens", tokenMap},
            {"notifications", notificationList},
            {"uploads", uploadMap},
            {"next_account_id", nextAccountId},
            {"next_notification_id", nextNotificationId},
            {"next_connection_id", nextConnectionId},
            {"next_upload_id", nextUploadId}};
}

DemoState DemoState::fromJson(const QJsonObject& object) {
    DemoState state;
    for (const QJsonValue& value : object.value("accounts").toArray()) {
        const Account account = Account::fromStateJson(value.toObject());
        // Accounts are keyed by their stored id; if two entries share an id, the later one
        // replaces the earlier.
        state.accounts.insert(account.id, account);
    }
    const QJsonObject tokenMap = object.value("tokens").toObject();
    for (auto it = tokenMap.constBegin(); it != tokenMap.constEnd(); ++it)
        state.tokenHashes.insert(it.key(), it.value().toInt());
    for (const QJsonValue& value : object.value("notifications").toArray()) {
        const QJsonObject o = value.toObject();
        Notification n;
        n.id = o.value("id").toInt();
        n.accountId = o.value("account_id").toInt();
        n.title = o.value("title").toString();
        n.body = o.value("body").toString();
        n.imageUrl = o.value("image_url").toString();
        n.actionUrl = o.value("action_url").toString();
        n.createdAt = QDateTime::fromString(o.value("created_at").toString(), Qt::ISODateWithMs);
        n.isRead = o.value("is_read").toBool();
        n.delivered = o.value("delivered").toBool();
        state.notifications.append(n);
    }
    const QJsonObject uploadMap = object.value("uploads").toObject();
    for (auto it = uploadMap.constBegin(); it != uploadMap.constEnd(); ++it) {
        const QJsonObject file = it.value().toObject();
        state.uploads.insert(it.key(), {file.value("content_type").toString().toLatin1(),
                                        QByteArray::fromBase64(file.value("bytes").toString().toLatin1())});
    }
    // Missing or zero counters become 1, so a state file without them still hands out ids starting
    // at 1.
    state.nextAccountId = qMax(1, object.value("next_account_id").toInt());
    state.nextNotificationId = qMax(1, object.value("next_notification_id").toInt());
    state.nextConnectionId = qMax(1, object.value("next_connection_id").toInt());
    state.nextUploadId = qMax(1, object.value("next_upload_id").toInt());
    return state;
}

} // namespace demo
