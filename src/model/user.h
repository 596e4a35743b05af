#pragma once
// The account as the backend describes it; toJson's text is what "cached_user" holds.

#include "model/ordered_json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

struct User {
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<QString> displayName;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<qint64> isVerified;
    std::optional<QString> loginMode; // "guest" marks a guest account
    std::optional<QString> deviceId;
    QJsonValue profileImage; // address or path, absolute or relative to the service website
    std::optional<qint64> status;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<bool> hasPin;
    std::optional<bool> hasDuressPin;
    std::optional<bool> isPinEnabled;
    std::optional<bool> isDuressPinEnabled;
    std::optional<bool> has2fa;
    std::optional<bool> is2faEnabled;

    /// Nothing when a field has the wrong type; `error` then names it.
    static std::optional<User> fromJson(const QJsonObject& json, QString* error = nullptr);
    OrderedJson toJson() const;
    /// The backend's many spellings of a flag: see JsonFields::toBool.
    static std::optional<bool> _toBool(const QJsonValue& value);

    bool isGuest() const { return loginMode == QLatin1StringView("guest"); }
};
