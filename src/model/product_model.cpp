/*
 * Reads the products answer: status and message as text and data as a list of Product, all through
 * one Reader. productModelFromJson first turns the text into an object and only then reads the
 * model.
 */
#include "model/product_model.h"

#include "model/json_fields.h"

using namespace Qt::StringLiterals;
using JsonFields::orNull;

std::optional<ProductModel> ProductModel::fromJson(const QJsonObject& json, QString* error) {
    JsonFields::Reader read(json);
    ProductModel model;
    model.status = read.text("status"_L1);
    model.message = read.text("message"_L1);
    model.data = read.list<Product>("data"_L1);
    return read.finish(std::move(model), error);
}

OrderedJson ProductModel::toJson() const {
    OrderedJson json;
    json.add(u"status"_s, orNull(status)).add(u"message"_s, orNull(message));
    std::vector<OrderedJson> products;
    products.reserve(data.size());
    for (const Product& product : data)
        products.push_back(product.toJson());
    json.add(u"data"_s, products);
    return json;
}

std::optional<ProductModel> productModelFromJson(const QString& text, QString* error) {
    const auto object = JsonFields::parseObject(text, error);
    // Both steps share one error pointer, so the caller gets the reason from whichever step
    // failed.
    return object ? ProductModel::fromJson(*object, error) : std::nullopt;
}
