#pragma once
// One catalogue entry. toJson's text is the stored form of the selected server.

#include "model/country.h"
#include "model/ordered_json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

struct Server {
    QJsonValue id; // kept exactly as sent: a number or a text
    QJsonValue countryId;
    std::optional<QString> vpnCountry; // location name shown in lists
    std::optional<QString> name;
    std::optional<QString> vpnCredentialsUsername;
    std::optional<QString> vpnCredentialsPassword;
    std::optional<QString> udpConfiguration; // other protocols' settings: carried, not used
    std::optional<QString> tcpConfiguration;
    std::optional<QString> ikev2ServerAddress;
    std::optional<QString> wireguardConfiguration;
    QJsonValue status;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<Country> country;

    /// The id as text read as a decimal integer; nothing when it is no whole number. Look-ups by a stored id and
    /// the stored hop list use this form.
    std::optional<qint64> integerId() const;

    static std::optional<Server> fromJson(const QJsonObject& json, QString* error = nullptr);
    OrderedJson toJson() const;
};
