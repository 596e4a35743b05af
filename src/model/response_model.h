#pragma once
// Response1Model: the answer of "api/user/change-password". ResponseModel: what the account operations hand
// to their screens (built by the client, not parsed).

#include "model/ordered_json.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

struct Response1Model {
    std::optional<QString> status;
    std::optional<QString> message;

    static std::optional<Response1Model> fromJson(const QJsonObject& json, QString* error = nullptr);
    OrderedJson toJson() const;
};

/// Nothing when the text is not a JSON object or a field has the wrong type.
std::optional<Response1Model> response1ModelFromJson(const QString& text, QString* error = nullptr);

struct ResponseModel {
    bool succeeded = false;
    /// On success: the answer body (sign-in, registration) or its "message" (password change); on failure
    /// the error text.
    std::optional<QString> message;
    /// Failed sign-in and registration only: the answer's status (409 = already registered).
    std::optional<int> statusCode;
    /// Failed registration only: the backend's complaint under the JSON key of the field it is about.
    QMap<QString, QString> fieldErrors;

    friend bool operator==(const ResponseModel&, const ResponseModel&) = default;
};
