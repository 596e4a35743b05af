#pragma once
// A server's country, as the catalogue sends it.

#include "model/ordered_json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

struct Country {
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<QString> icon; // flag picture address, absolute or relative to the service website
    std::optional<qint64> status;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    static std::optional<Country> fromJson(const QJsonObject& json, QString* error = nullptr);
    OrderedJson toJson() const;
};
