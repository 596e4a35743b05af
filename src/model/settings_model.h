#pragma once
// The answer of "api/app-settings": the service's sign-in scheme and its four website addresses.

#include "model/ordered_json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

/// The settings record inside a SettingsModel. The addresses are kept as sent, whatever their type.
struct SettingsData {
    std::optional<qint64> id;
    std::optional<QString> loginSystemType;
    QJsonValue faqUrl;
    QJsonValue contactUsUrl;
    QJsonValue privacyPolicyUrl;
    QJsonValue termsAndConditionsUrl;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    static std::optional<SettingsData> fromJson(const QJsonObject& json, QString* error = nullptr);
    OrderedJson toJson() const;
};

struct SettingsModel {
    std::optional<QString> status;
    std::optional<QString> message;
    std::optional<SettingsData> data;

    static std::optional<SettingsModel> fromJson(const QJsonObject& json, QString* error = nullptr);
    OrderedJson toJson() const;
};

/// Nothing when the text is not a JSON object or a field has the wrong type.
std::optional<SettingsModel> settingsModelFromJson(const QString& text, QString* error = nullptr);
