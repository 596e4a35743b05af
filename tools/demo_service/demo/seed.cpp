/*
 * Turns the seed JSON into a Seed and replaces "{base}" in JSON values. fromJson copies the
 * settings, products and servers sections as they are, sorts each image entry into either a
 * resource picture path or a stripe pattern, and collects pages by slug. builtIn runs fromJson on
 * the seed stored in the resources and stops the process if that fails.
 */
#include "demo/seed.h"

#include <QFile>
#include <QJsonDocument>

namespace demo {

std::optional<Seed> Seed::fromJson(const QByteArray& json, QString* error) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (!document.isObject()) {
        // A parse failure reports the parser's message; valid JSON that is not an object, such as
        // an array, gets the fixed text.
        if (error)
            *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                  : QStringLiteral("the seed is not a JSON object");
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    Seed seed;
    // A missing section reads as an empty object or array rather than as an error.
    seed.appSettings = root.value("app_settings").toObject();
    seed.products = root.value("products").toArray();
    seed.servers = root.value("servers").toArray();
    const QJsonObject images = root.value("images").toObject();
    for (auto it = images.constBegin(); it != images.constEnd(); ++it) {
        const QJsonObject image = it.value().toObject();
        // An entry with a text "picture" goes only into pictures, prefixed with the resource
        // folder; any stripes it also lists are ignored.
        if (image.value("picture").isString()) {
            seed.pictures.insert(it.key(),
                                 QStringLiteral(":/demo_service/pictures/") + image.value("picture").toString());
            continue;
        }
        StripePattern stripes;
        for (const QJsonValue& colour : image.value("stripes").toArray())
            stripes.colours.append(parseColour(colour.toString()));
        // Any direction other than exactly "vertical" keeps the horizontal default.
        if (image.value("direction").toString() == QLatin1String("vertical"))
            stripes.direction = StripeDirection::Vertical;
        seed.images.insert(it.key(), stripes);
    }
    const QJsonObject pages = root.value("pages").toObject();
    for (auto it = pages.constBegin(); it != pages.constEnd(); ++it) {
        const QJsonObject page = it.value().toObject();
        seed.pages.insert(it.key(), {page.value("title").toString(), page.value("text").toString()});
    }
    return seed;
}

Seed Seed::builtIn() {
    QFile file(QStringLiteral(":/demo_service/default_seed.json"));
    // qFatal ends the process, so a missing or unparsable built-in seed stops the service when
    // this is called.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("The built-in demo seed is missing from the resources");
    QString error;
    auto seed = fromJson(file.readAll(), &error);
    if (!seed)
        qFatal("The built-in demo seed does not parse: %s", qPrintable(error));
    return *seed;
}

QJsonValue expandBase(const QJsonValue& value, const QString& baseUrl) {
    if (value.isString())
        return value.toString().replace(QLatin1String("{base}"), baseUrl);
    // Arrays and objects are rebuilt element by element to any depth; numbers, booleans and null
    // fall through unchanged.
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& element : value.toArray())
            array.append(expandBase(element, baseUrl));
        return array;
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = expandBase(it.value(), baseUrl);
        return object;
    }
    return value;
}

} // namespace demo
