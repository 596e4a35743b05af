#include "model/server.h"

#include "model/json_fields.h"
#include "core/whole_number.h"

using namespace Qt::StringLiterals;
using JsonFields::orNull;

std::optional<qint64> Server::integerId() const {
    QString text;
    if (id.isDouble()) {
        // Range-checked: a double outside qint64 has no integer id (and casting it would be undefined).
        const std::optional<qint64> whole = wholeNumber(id.toDouble());
        if (!whole)
            return std::nullopt;
        text = QString::number(*whole);
    } else if (id.isString()) {
        text = id.toString();
    } else {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 parsed = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

std::optional<Server> Server::fromJson(const QJsonObject& json, QString* error) {
    JsonFields::Reader read(json);
    Server server;
    JsonFields::forEachMember(json, [&](const QString& key, const QJsonValue& value) {
        if (key == "id"_L1)
            server.id = value;
        else if (key == "country_id"_L1)
            server.countryId = value;
        else if (key == "vpn_country"_L1)
            server.vpnCountry = read.text("vpn_country"_L1, value);
        else if (key == "name"_L1)
            server.name = read.text("name"_L1, value);
        else if (key == "vpn_credentials_username"_L1)
            server.vpnCredentialsUsername = read.text("vpn_credentials_username"_L1, value);
        else if (key == "vpn_credentials_password"_L1)
            server.vpnCredentialsPassword = read.text("vpn_credentials_password"_L1, value);
        else if (key == "udp_configuration"_L1)
            server.udpConfiguration = read.text("udp_configuration"_L1, value);
        else if (key == "tcp_configuration"_L1)
            server.tcpConfiguration = read.text("tcp_configuration"_L1, value);
        else if (key == "ikev2_server_address"_L1)
            server.ikev2ServerAddress = read.text("ikev2_server_address"_L1, value);
        else if (key == "wireguard_configuration"_L1)
            server.wireguardConfiguration = read.text("wireguard_configuration"_L1, value);
        else if (key == "status"_L1)
            server.status = value;
        else if (key == "created_at"_L1)
            server.createdAt = read.date("created_at"_L1, value);
        else if (key == "updated_at"_L1)
            server.updatedAt = read.date("updated_at"_L1, value);
        else if (key == "country"_L1)
            server.country = read.object<Country>("country"_L1, value);
    });
    return read.finish(std::move(server), error);
}

OrderedJson Server::toJson() const {
    OrderedJson json;
    json.add(u"id"_s, id)
        .add(u"country_id"_s, countryId)
        .add(u"vpn_country"_s, orNull(vpnCountry))
        .add(u"name"_s, orNull(name))
        .add(u"vpn_credentials_username"_s, orNull(vpnCredentialsUsername))
        .add(u"vpn_credentials_password"_s, orNull(vpnCredentialsPassword))
        .add(u"udp_configuration"_s, orNull(udpConfiguration))
        .add(u"tcp_configuration"_s, orNull(tcpConfiguration))
        .add(u"ikev2_server_address"_s, orNull(ikev2ServerAddress))
        .add(u"wireguard_configuration"_s, orNull(wireguardConfiguration))
        .add(u"status"_s, status)
        .add(u"created_at"_s, orNull(createdAt))
        .add(u"updated_at"_s, orNull(updatedAt));
    JsonFields::addObject(json, u"country"_s, country);
    return json;
}
