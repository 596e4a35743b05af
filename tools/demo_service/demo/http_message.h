#pragma once
// The request and reply forms the demo service's handlers work with, detached from the socket so that a
// reply can be produced later (injected delays) and requests can be kept for tests to inspect.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrlQuery>

#include <optional>

namespace demo {

struct HttpRequest {
    QByteArray method; // "GET", "POST", ...
    QString path;      // decoded, without the leading slash: "api/user/pin/set"
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;
    QHostAddress remoteAddress;

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    /// The token of an "Authorization: Bearer ..." header; empty when there is none.
    QString bearerToken() const;
    /// The body as a JSON object; none when it is not one.
    std::optional<QJsonObject> jsonObject() const;
    /// "path?query" as the client sent it.
    QString target() const;
};

struct HttpReply {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;

    static HttpReply json(int status, const QJsonObject& object);
    /// {"status":"success","message":..., "data":...}
    static HttpReply success(const QJsonValue& data = QJsonValue::Null, const QString& message = QStringLiteral("OK"));
    /// {"status":"error","message":..., "data":...}: an application-level refusal.
    static HttpReply error(int status, const QString& message, const QJsonValue& data = QJsonValue::Null);
    /// 422 with {"field": ["text"]} in "data".
    static HttpReply invalid(const QString& field, const QString& text);
    /// 401 for a missing or unknown token; no "status" member, so clients treat the token as dead.
    static HttpReply unauthenticated();
    static HttpReply notFound();
    static HttpReply bytes(const QByteArray& contentType, const QByteArray& body);
};

/// The reason phrase for the status line.
QByteArray reasonPhrase(int status);

} // namespace demo
