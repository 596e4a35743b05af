#pragma once
// Reading model fields from a decoded JSON object by their declared kind. A value of the wrong JSON type
// (or a date text that does not parse) marks the whole read as failed; the model's fromJson then returns
// nothing. Missing and null are the same: none.

#include "model/ordered_json.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <vector>

namespace JsonFields {
/// ISO 8601 date-time: "2024-01-15", "2024-01-15T10:30:00", fractions, "Z" or an offset (read as UTC).
std::optional<QDateTime> parseDate(QStringView text);
/// ISO 8601 extended text with milliseconds; "Z" for UTC values.
QString formatDate(const QDateTime& date);

/// A flag from any JSON value: booleans as they are; integers 1 = yes, others no; texts "1" or "true"
/// (any case) yes, others no; anything else none.
std::optional<bool> toBool(const QJsonValue& value);

inline QJsonValue orNull(const std::optional<QString>& v) {
    return v ? QJsonValue(*v) : QJsonValue();
}
inline QJsonValue orNull(const std::optional<qint64>& v) {
    return v ? QJsonValue(*v) : QJsonValue();
}
inline QJsonValue orNull(const std::optional<bool>& v) {
    return v ? QJsonValue(*v) : QJsonValue();
}
inline QJsonValue orNull(const std::optional<QDateTime>& v) {
    return v ? QJsonValue(formatDate(*v)) : QJsonValue();
}
template <typename Model> void addObject(OrderedJson& out, const QString& key, const std::optional<Model>& model) {
    if (model)
        out.add(key, model->toJson());
    else
        out.add(key, QJsonValue());
}

class Reader {
public:
    explicit Reader(const QJsonObject& object) : m_object(object) {}

    bool ok() const { return m_error.isEmpty(); }
    /// The first key that failed, with what was wrong.
    QString error() const { return m_error; }

    std::optional<QString> text(QLatin1StringView key) { return text(key, m_object.value(key)); }
    std::optional<qint64> integer(QLatin1StringView key) { return integer(key, m_object.value(key)); }
    std::optional<QDateTime> date(QLatin1StringView key) { return date(key, m_object.value(key)); }
    std::optional<bool> flag(QLatin1StringView key) { return toBool(m_object.value(key)); }
    /// Any value unchecked; missing reads as null.
    QJsonValue any(QLatin1StringView key) const;

    // The same for a value already at hand (a QJsonValue, or a QJsonValueConstRef that reads the object's data
    // in place), for models read in one pass over their members (see forEachKnownMember).
    template <typename Value> std::optional<QString> text(QLatin1StringView key, const Value& value) {
        if (value.isString())
            return value.toString();
        if (!isNone(value))
            fail(key, "not a text");
        return std::nullopt;
    }
    template <typename Value> std::optional<qint64> integer(QLatin1StringView key, const Value& value) {
        if (value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong)
            return value.toInteger();
        if (!isNone(value))
            fail(key, "not an integer");
        return std::nullopt;
    }
    template <typename Value> std::optional<QDateTime> date(QLatin1StringView key, const Value& value) {
        if (isNone(value))
            return std::nullopt;
        std::optional<QDateTime> date = value.isString() ? parseDate(value.toString()) : std::nullopt;
        if (!date)
            fail(key, "not an ISO 8601 date");
        return date;
    }

    template <typename Model> std::optional<Model> object(QLatin1StringView key) {
        return object<Model>(key, m_object.value(key));
    }
    template <typename Model, typename Value> std::optional<Model> object(QLatin1StringView key, const Value& value) {
        if (isNone(value))
            return std::nullopt;
        if (!value.isObject()) {
            fail(key, "not an object");
            return std::nullopt;
        }
        QString inner;
        auto model = Model::fromJson(value.toObject(), &inner);
        if (!model)
            fail(key, inner);
        return model;
    }

    /// A list of objects; missing or null is an empty list, any element that is not a valid object fails.
    template <typename Model> std::vector<Model> list(QLatin1StringView key) {
        std::vector<Model> models;
        const QJsonValue value = m_object.value(key);
        if (isNone(value))
            return models;
        if (!value.isArray()) {
            fail(key, "not a list");
            return models;
        }
        const QJsonArray array = value.toArray();
        models.reserve(array.size());
        // Elements read in place (QJsonValueConstRef): the catalogue's list holds a thousand servers.
        for (auto it = array.constBegin(), end = array.constEnd(); it != end; ++it) {
            const QJsonValueConstRef element = *it;
            QString inner = QStringLiteral("not an object");
            std::optional<Model> model =
                element.isObject() ? Model::fromJson(element.toObject(), &inner) : std::optional<Model>();
            if (!model) {
                fail(key, inner);
                return {};
            }
            models.push_back(std::move(*model));
        }
        return models;
    }

    /// The same for a model built in place (no move of a large model): emptied, with the error, when a read failed.
    template <typename Model> void settle(std::optional<Model>& model, QString* error) const {
        if (ok())
            return;
        model.reset();
        if (error)
            *error = m_error;
    }

    /// Hands the outcome to a fromJson: the model when every read succeeded, else nothing and the error.
    template <typename Model> std::optional<Model> finish(Model&& model, QString* error) const {
        if (ok())
            return std::optional<Model>(std::move(model));
        if (error)
            *error = m_error;
        return std::nullopt;
    }

private:
    template <typename Value> static bool isNone(const Value& value) {
        const QJsonValue::Type type = value.type();
        return type == QJsonValue::Null || type == QJsonValue::Undefined;
    }
    void fail(QLatin1StringView key, const QString& what);
    void fail(QLatin1StringView key, const char* what) { fail(key, QString::fromLatin1(what)); }

    const QJsonObject& m_object;
    QString m_error;
};

/// Parses a JSON text that must hold an object; nothing otherwise.
std::optional<QJsonObject> parseObject(const QString& text, QString* error);
} // namespace JsonFields
