#pragma once
// The answer of sign-in ("api/login") and registration ("api/user_registration").

#include "model/ordered_json.h"
#include "model/user.h"

#include <optional>

/// The signed-in account's data inside a RegisterModel.
struct RegisterData {
    std::optional<User> user;
    std::optional<QString> accessToken; // the bearer token to store
    std::optional<QString> tokenType;
    std::optional<QString> recoveryPhrase; // present after registration only

    static std::optional<RegisterData> fromJson(const QJsonObject& json, QString* error = nullptr);
    OrderedJson toJson() const;
};

struct RegisterModel {
    std::optional<QString> status;
    std::optional<QString> message;
    std::optional<RegisterData> data;

    static std::optional<RegisterModel> fromJson(const QJsonObject& json, QString* error = nullptr);
    OrderedJson toJson() const;
};

/// Nothing when the text is not a JSON object or a field has the wrong type.
std::optional<RegisterModel> registerModelFromJson(const QString& text, QString* error = nullptr);
