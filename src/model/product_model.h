#pragma once
// The answer of "api/products".

#include "model/ordered_json.h"
#include "model/product.h"

#include <optional>
#include <vector>

struct ProductModel {
    std::optional<QString> status;
    std::optional<QString> message;
    std::vector<Product> data; // missing or null reads as empty

    static std::optional<ProductModel> fromJson(const QJsonObject& json, QString* error = nullptr);
    OrderedJson toJson() const;
};

/// Nothing when the text is not a JSON object or a field has the wrong type.
std::optional<ProductModel> productModelFromJson(const QString& text, QString* error = nullptr);
