/*
 * Decodes a backend answer's body by the charset its Content-Type names, and picks the message of
 * an error answer: the server's "message" (messageOr), or the field errors listed in its "data"
 * (listedErrors) joined with commas, with the status-class fallback when "message" is null or
 * absent.
 */
#include "data/api/answer_message.h"

#include "data/api/json_text.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringConverter>
#include <QStringDecoder>

namespace AnswerMessage {

namespace {

struct ContentType {
    QByteArray mimeType;
    std::optional<QByteArray> charset;
};

// The first part, lowercased, is the MIME type; of the later "name=value" parameters only charset
// is kept, unquoted, and a later one overrides an earlier one. Example: 'Application/JSON;
// Charset="utf-8"' gives "application/json" and "utf-8".
ContentType parseContentType(const QByteArray& header) {
    ContentType result;
    const QList<QByteArray> parts = header.split(';');
    result.mimeType = parts.value(0).trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts.at(i).trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        result.charset = value;
    }
    return result;
}

std::optional<QStringConverter::Encoding> knownEncoding(const QByteArray& name) {
    const auto encoding = QStringConverter::encodingForName(name.constData());
    // "System" is the local code page, not a character set a server can name.
    if (!encoding || *encoding == QStringConverter::System)
        return std::nullopt;
    return encoding;
}

QJsonValue messageOr(const QJsonObject& object, const QString& fallback) {
    const QJsonValue message = object.value(QLatin1StringView("message"));
    // A present but non-text message, such as a number, is returned as is for the caller to
    // reject.
    return message.isNull() || message.isUndefined() ? QJsonValue(fallback) : message;
}

QJsonValue listedErrors(const QJsonObject& object, const QString& text, const QString& fallback) {
    const QJsonValue data = object.value(QLatin1StringView("data"));
    QStringList collected;
    if (data.isArray()) {
        for (const QJsonValue& element : data.toArray())
            collected << JsonText::textForm(element);
    } else if (data.isObject()) {
        const QJsonObject fields = data.toObject();
        // Reads the keys in the order the body text gives them, not in QJsonObject's own sorted
        // order.
        for (const QString& key : JsonText::memberObjectKeyOrder(text, QStringLiteral("data"))) {
            const QJsonValue value = fields.value(key);
            if (value.isArray()) {
                for (const QJsonValue& element : value.toArray())
                    collected << JsonText::textForm(element);
            } else {
                collected << JsonText::textForm(value);
            }
        }
    }
    // Example: data {"email":["taken"],"pin":"short"} gives "taken, short"; an empty array or
    // object collects nothing, so the message is used.
    return collected.isEmpty() ? messageOr(object, fallback) : QJsonValue(collected.join(QStringLiteral(", ")));
}

} // namespace

std::optional<QString> decodeBody(const RawHttpAnswer& answer) {
    const ContentType type = parseContentType(answer.contentType);
    // Latin-1 by default: an unknown charset also stays Latin-1, while JSON with no charset is
    // read as UTF-8.
    QStringConverter::Encoding encoding = QStringConverter::Latin1;
    if (type.charset) {
        if (const auto known = knownEncoding(*type.charset))
            encoding = *known;
    } else if (type.mimeType == "application/json") {
        encoding = QStringConverter::Utf8;
    }
    QStringDecoder decoder(encoding);
    QString text = decoder.decode(answer.body);
    // Latin-1 accepts every byte, so only a named charset or UTF-8 can fail here.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QJsonValue> extract(const std::optional<QJsonValue>& parsed, const QString& text,
                                  const QString& fallback) {
    // A body that is not JSON gets the status-class text, never its own contents.
    if (!parsed)
        return QJsonValue(fallback);
    if (!parsed->isObject())
        return std::nullopt;
    const QJsonObject object = parsed->toObject();
    const QJsonValue data = object.value(QLatin1StringView("data"));
    // Only an object with status "error" and a non-null "data" lists field errors.
    if (object.value(QLatin1StringView("status")) != QJsonValue(QLatin1StringView("error")) || data.isNull() ||
        data.isUndefined())
        return messageOr(object, fallback);
    return listedErrors(object, text, fallback);
}

} // namespace AnswerMessage
