/*
 * Reads one server of the catalogue and writes it back in its stored form. fromJson hands the
 * object and a sorted name table to forEachKnownMember and fills the field matching each index it
 * reports. id, country_id and status are copied as raw JSON values; the other members go through
 * the Reader's typed reads. integerId turns the raw id into a number for look-ups.
 */
#include "model/server.h"

#include "model/json_fields.h"
#include "model/json_member_names.h"
#include "core/whole_number.h"

using namespace Qt::StringLiterals;
using JsonFields::orNull;

// Both kinds of id end up as text parsed in base 10. So 42 and "42" both give 42, "007" gives 7,
// and "4x" gives nothing. An id that is neither a number nor a text also gives nothing.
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

namespace {

// The members read, in QJsonObject's key order (see JsonFields::MemberNames).
enum class Member {
    // The order must match memberNames entry for entry, because Member(index) casts a table
    // position straight to this enum. A new member goes into both lists at the same sorted place.
    Country,
    CountryId,
    CreatedAt,
    Id,
    Ikev2ServerAddress,
    Name,
    Status,
    TcpConfiguration,
    UdpConfiguration,
    UpdatedAt,
    VpnCountry,
    VpnCredentialsPassword,
    VpnCredentialsUsername,
    WireguardConfiguration,
};

const JsonFields::MemberNames& memberNames() {
    // This is a function-local static, built once on first use and shared by every fromJson call.
    static const JsonFields::MemberNames names{
        "country"_L1,
        "country_id"_L1,
        "created_at"_L1,
        "id"_L1,
        "ikev2_server_address"_L1,
        "name"_L1,
        "status"_L1,
        "tcp_configuration"_L1,
        "udp_configuration"_L1,
        "updated_at"_L1,
        "vpn_country"_L1,
        "vpn_credentials_password"_L1,
        "vpn_credentials_username"_L1,
        "wireguard_configuration"_L1,
    };
    return names;
}

} // namespace

// The catalogue's plain reader (plain_server_list.cpp) reads the same members the same way: keep the two alike.
std::optional<Server> Server::fromJson(const QJsonObject& json, QString* error) {
    JsonFields::Reader read(json);
    // Built where it is returned: a catalogue makes a thousand of these.
    std::optional<Server> server(std::in_place);
    const JsonFields::MemberNames& names = memberNames();
    // Members absent from json are not visited, so their fields keep their defaults: empty
    // optionals and null QJsonValues.
    JsonFields::forEachKnownMember(json, names, [&](int index, const QJsonValueConstRef& value) {
        const QLatin1StringView key = names.name(index);
        switch (Member(index)) {
        case Member::Country:
            server->country = read.object<Country>(key, value);
            break;
        case Member::CountryId:
            // Taken as any JSON kind without a check, so a text, a number or even an object is
            // kept as sent.
            server->countryId = value;
            break;
        case Member::CreatedAt:
            server->createdAt = read.date(key, value);
            break;
        case Member::Id:
            server->id = value;
            break;
        case Member::Ikev2ServerAddress:
            server->ikev2ServerAddress = read.text(key, value);
            break;
        case Member::Name:
            server->name = read.text(key, value);
            break;
        case Member::Status:
            server->status = value;
            break;
        case Member::TcpConfiguration:
            server->tcpConfiguration = read.text(key, value);
            break;
        case Member::UdpConfiguration:
            server->udpConfiguration = read.text(key, value);
            break;
        case Member::UpdatedAt:
            server->updatedAt = read.date(key, value);
            break;
        case Member::VpnCountry:
            server->vpnCountry = read.text(key, value);
            break;
        case Member::VpnCredentialsPassword:
            server->vpnCredentialsPassword = read.text(key, value);
            break;
        case Member::VpnCredentialsUsername:
            server->vpnCredentialsUsername = read.text(key, value);
            break;
        case Member::WireguardConfiguration:
            server->wireguardConfiguration = read.text(key, value);
            break;
        }
    });
    // settle works on the optional already built in place, instead of taking the model as finish
    // does, so no finished Server has to be moved into a new optional.
    read.settle(server, error);
    return server;
}

OrderedJson Server::toJson() const {
    OrderedJson json;
    // Keys go out in this fixed order, not the sorted reading order, and the stored form of the
    // selected server follows it.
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
