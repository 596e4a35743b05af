/*
 * Holds a catalogue product with every member optional, so a product can lack any of them.
 * fromJson fills it from a parsed object and toJson gives the ordered form.
 */
#pragma once
// One entry of the service's product catalogue.

#include "model/ordered_json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

struct Product {
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> image;
    std::optional<QString> imageUrl;
    std::optional<QString> ctaText;
    std::optional<QString> ctaUrl;
    std::optional<qint64> status;
    std::optional<qint64> sortOrder;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    // error may be left null; the result is still nothing on a failed read.
    static std::optional<Product> fromJson(const QJsonObject& json, QString* error = nullptr);
    OrderedJson toJson() const;
};
