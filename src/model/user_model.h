#pragma once
// The answer of "api/user": the signed-in user.

#include "model/ordered_json.h"
#include "model/user.h"

#include <optional>

struct UserModel {
    std::optional<QString> status;
    std::optional<QString> message;
    std::optional<User> data;

    static std::optional<UserModel> fromJson(const QJsonObject& json, QString* error = nullptr);
    OrderedJson toJson() const;
};

/// Nothing when the text is not a JSON object or a field has the wrong type.
std::optional<UserModel> userModelFromJson(const QString& text, QString* error = nullptr);
