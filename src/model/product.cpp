/*
 * Turns one product object of the catalogue answer into a Product and back. fromJson fills every
 * field through one JsonFields::Reader, and only then does finish decide whether the product is
 * returned. toJson writes the same twelve keys in the same order, passing each optional field
 * through orNull.
 */
#include "model/product.h"

#include "model/json_fields.h"

using namespace Qt::StringLiterals;
using JsonFields::orNull;

std::optional<Product> Product::fromJson(const QJsonObject& json, QString* error) {
    JsonFields::Reader read(json);
    Product product;
    product.id = read.integer("id"_L1);
    product.name = read.text("name"_L1);
    product.title = read.text("title"_L1);
    product.description = read.text("description"_L1);
    product.image = read.text("image"_L1);
    product.imageUrl = read.text("image_url"_L1);
    product.ctaText = read.text("cta_text"_L1);
    product.ctaUrl = read.text("cta_url"_L1);
    product.status = read.integer("status"_L1);
    product.sortOrder = read.integer("sort_order"_L1);
    product.createdAt = read.date("created_at"_L1);
    product.updatedAt = read.date("updated_at"_L1);
    // Checked only after all twelve reads are done, so a wrong-typed member anywhere makes the
    // whole product nothing, and error (when given) receives the reason.
    return read.finish(std::move(product), error);
}

OrderedJson Product::toJson() const {
    OrderedJson json;
    json.add(u"id"_s, orNull(id))
        .add(u"name"_s, orNull(name))
        .add(u"title"_s, orNull(title))
        .add(u"description"_s, orNull(description))
        .add(u"image"_s, orNull(image))
        .add(u"image_url"_s, orNull(imageUrl))
        .add(u"cta_text"_s, orNull(ctaText))
        .add(u"cta_url"_s, orNull(ctaUrl))
        .add(u"status"_s, orNull(status))
        .add(u"sort_order"_s, orNull(sortOrder))
        .add(u"created_at"_s, orNull(createdAt))
        .add(u"updated_at"_s, orNull(updatedAt));
    return json;
}
