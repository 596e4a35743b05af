/*
 * Builds the JSON bodies of the connect and disconnect reports from the server, device id, device
 * name and platform. The server id and country fields are included only when they can be read, so
 * a missing value is left out rather than sent empty.
 */
#include "controller/connection/report_body.h"

#include <QSysInfo>

QString reportPlatform() {
    const QString kernel = QSysInfo::kernelType();
    return kernel == QLatin1String("winnt") ? QStringLiteral("windows") : kernel;
}

// Numbers go through their text form: 12 becomes "12" and then 12, while 12.5 becomes "12.5",
// fails the integer parse, and is left out. Any other JSON type gives empty text and then nullopt.
std::optional<qint64> reportedServerId(const Server& server) {
    QString text;
    if (server.id.isString())
        text = server.id.toString();
    else if (server.id.isDouble())
        text = server.id.toVariant().toString();
    bool ok = false;
    const qint64 id = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// vpnCountry is preferred over the nested country name; an absent server or absent names give
// empty text.
QString reportedCountryName(const std::optional<Server>& server) {
    if (!server)
        return {};
    if (server->vpnCountry)
        return *server->vpnCountry;
    if (server->country && server->country->name)
        return *server->country->name;
    return {};
}

QJsonObject connectReportBody(const std::optional<Server>& server, const QString& deviceId, const QString& deviceName,
                              const QString& platform) {
    QJsonObject body;
    if (server) {
        if (const std::optional<qint64> id = reportedServerId(*server))
            body.insert(QStringLiteral("server_id"), *id);
    }
    body.insert(QStringLiteral("platform"), platform);
    body.insert(QStringLiteral("device_id"), deviceId);
    body.insert(QStringLiteral("device_name"), deviceName);
    const QString country = reportedCountryName(server);
    if (!country.isEmpty())
        body.insert(QStringLiteral("country_name"), country);
    return body;
}

QJsonObject disconnectReportBody(std::optional<qint64> connectionId, const QString& deviceId) {
    QJsonObject body;
    if (connectionId)
        body.insert(QStringLiteral("connection_id"), *connectionId);
    body.insert(QStringLiteral("device_id"), deviceId);
    return body;
}
