/*
 * Implements the helpers on HttpRequest and HttpReply: reading the bearer token, the JSON body and
 * the target of a request, and building replies. Every JSON reply goes through HttpReply::json,
 * which serialises compactly. success, error, invalid and notFound put the
 * {"status","message","data"} envelope on top of it, while unauthenticated leaves "status" out.
 * reasonPhrase gives the text for the status line.
 */
#include "demo/http_message.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace demo {

// header() lowercases the name, so "Authorization" is found in any case. The prefix test is
// case-sensitive and needs the single space, so "bearer abc" gives an empty token. Trimming after
// the prefix drops extra spaces: "Bearer   abc " gives "abc".
QString HttpRequest::bearerToken() const {
    const QByteArray value = header("authorization").trimmed();
    static const QByteArray prefix = "Bearer ";
    if (!value.startsWith(prefix))
        return {};
    return QString::fromUtf8(value.mid(prefix.size()).trimmed());
}

// A parse error and valid JSON that is an array or a scalar both give nullopt. Callers using
// value_or({}) therefore treat either one as an empty object.
std::optional<QJsonObject> HttpRequest::jsonObject() const {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// The query is serialised again in fully encoded form: path "api/servers" with page=2 gives
// "api/servers?page=2".
QString HttpRequest::target() const {
    return query.isEmpty() ? path : path + QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
}

HttpReply HttpReply::json(int status, const QJsonObject& object) {
    return {status, "application/json", QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

HttpReply HttpReply::success(const QJsonValue& data, const QString& message) {
    return json(200, {{"status", "success"}, {"message", message}, {"data", data}});
}

HttpReply HttpReply::error(int status, const QString& message, const QJsonValue& data) {
    return json(status, {{"status", "error"}, {"message", message}, {"data", data}});
}

// invalid("email", "Bad") gives 422 with
// {"status":"error","message":"Bad","data":{"email":["Bad"]}}.
HttpReply HttpReply::invalid(const QString& field, const QString& text) {
    return error(422, text, QJsonObject{{field, QJsonArray{text}}});
}

HttpReply HttpReply::unauthenticated() {
    return json(401, {{"message", "Unauthenticated."}});
}

HttpReply HttpReply::notFound() {
    return error(404, QStringLiteral("Not found"));
}

HttpReply HttpReply::bytes(const QByteArray& contentType, const QByteArray& body) {
    return {200, contentType, body};
}

// Only the codes listed get their own phrase. Any other status, such as 201 or 418, gets the
// generic "Status", so the status line still has a phrase.
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 422:
        return "Unprocessable Entity";
    case 431:
        return "Request Header Fields Too Large";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace demo
