#pragma once
// The bodies of the connect and disconnect reports.

#include "model/server.h"

#include <QJsonObject>
#include <QString>

#include <optional>

/// "windows" on Windows, the kernel's name elsewhere ("linux"): the backend keeps metadata per platform.
QString reportPlatform();

/// "server_id" only when the id reads as a decimal integer; "country_name" only when not empty.
QJsonObject connectReportBody(const std::optional<Server>& server, const QString& deviceId, const QString& deviceName,
                              const QString& platform);
QJsonObject disconnectReportBody(std::optional<qint64> connectionId, const QString& deviceId);

/// The report's "server_id": the id as text read as a decimal integer.
std::optional<qint64> reportedServerId(const Server& server);
QString reportedCountryName(const std::optional<Server>& server);
