#pragma once
// The fixed catalogue the demo service answers from: servers, products, app settings, the pictures it draws
// (flags, product pictures) and a few plain pages. Text values may hold "{base}", replaced by the address the
// client reached the service at.

#include "demo/stripe_image.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace demo {

struct StripePattern {
    QList<quint32> colours;
    StripeDirection direction = StripeDirection::Horizontal;
};

struct Page {
    QString title;
    QString text;
};

struct Seed {
    QJsonObject appSettings;
    QJsonArray products;
    QJsonArray servers;
    QHash<QString, StripePattern> images; // served path ("products/bolt.png") -> drawn stripes
    /// Served path ("flags/de.png") -> a PNG the build drew from the vendored flag set (resource path).
    QHash<QString, QString> pictures;
    QHash<QString, Page> pages; // slug of "page/{slug}" -> page

    /// None, with `error` set, when `json` is not a seed object.
    static std::optional<Seed> fromJson(const QByteArray& json, QString* error = nullptr);
    /// The seed compiled into the service.
    static Seed builtIn();
};

/// `value` with every "{base}" inside its texts replaced by `baseUrl`.
QJsonValue expandBase(const QJsonValue& value, const QString& baseUrl);

} // namespace demo
