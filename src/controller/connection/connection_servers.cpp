// The server catalogue and the selected server.

#include "controller/connection/connection_controller.h"

#include "controller/pref_keys.h"
#include "controller/preference_store.h"
#include "data/api/api_client.h"
#include "data/api/endpoints.h"
#include "model/json_fields.h"
#include "model/server_model.h"
#include "service/vpn_stage.h"
#include "service/wireguard/config_builder.h"
#include "utils/detached_task.h"
#include "utils/log.h"

#include <exception>

namespace {
// Look-ups by a stored integer: the id as text, read as a decimal integer.
std::optional<qint64> idAsInteger(const QJsonValue& id) {
    QString text;
    if (id.isDouble()) {
        const double value = id.toDouble();
        if (value != static_cast<double>(static_cast<qint64>(value)))
            return std::nullopt;
        text = QString::number(static_cast<qint64>(value));
    } else if (id.isString()) {
        text = id.toString();
    } else {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 parsed = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}
} // namespace

QCoro::Task<> ConnectionController::getServers() {
    QPointer<ConnectionController> self(this);
    try {
        const ApiResponse response = co_await m_api.getData(QString(Endpoint::servers));
        if (!self || response.statusCode != 200)
            co_return;
        QString error;
        std::optional<ServerModel> model = serverModelFromJson(response.body, &error);
        if (!model) {
            logEvent("Servers", QStringLiteral("Error: %1").arg(error));
            co_return;
        }
        m_servers = std::move(model->data);
        emit serversChanged();
    } catch (const std::exception& error) {
        logEvent("Servers", QStringLiteral("Error: %1").arg(QString::fromUtf8(error.what())));
    }
}

void ConnectionController::saveSelectedServer(const Server& server) {
    const bool running = m_vpnState == VpnStage::connected || m_vpnState == VpnStage::connecting;
    // Selection comparisons keep the backend's types: the number 12 and the text "12" differ.
    if (m_selectedServer && m_selectedServer->id == server.id && running && !isSwitchingServer()) {
        logEvent("VPN", QStringLiteral("Same server clicked (id=%1) — ignoring")
                            .arg(server.id.isString() ? server.id.toString() : QString::number(server.id.toInteger())));
        return;
    }
    // A tunnel that is up or on its way moves to the pick; so the pick must be one a tunnel can be made from,
    // checked before anything is taken down.
    const bool moving =
        m_vpnState == VpnStage::connected || checkConnecting() || connectInFlight() || isSwitchingServer();
    if (moving && !WgConfigBuilder::isUsable(_vpnConfigForServer(server))) {
        showSnackBar(QStringLiteral("Info"), noConfigurationMessage());
        return;
    }
    storeSelectedServer(server);
    setSelectedServer(server);
    if (moving)
        startDetached("VPN", _switchServer());
    else
        startDetached("VPN", onTryConnect());
}

std::optional<Server> ConnectionController::_findServerById(qint64 id) const {
    for (const Server& server : m_servers) {
        if (idAsInteger(server.id) == id)
            return server;
    }
    return std::nullopt;
}

void ConnectionController::setSelectedServer(const Server& server) {
    m_selectedServer = server;
    emit selectedServerChanged();
}

void ConnectionController::storeSelectedServer(const Server& server) {
    // The store protects this key at rest: the record carries the WireGuard private key.
    m_preferences.write(PrefKey::selectedServer, QString::fromUtf8(server.toJson().toJsonText()));
}

std::optional<Server> ConnectionController::readStoredServer(bool* unreadable) const {
    *unreadable = false;
    const std::optional<QJsonValue> stored = m_preferences.read(PrefKey::selectedServer);
    if (!stored || stored->isNull())
        return std::nullopt;
    QString error;
    std::optional<QJsonObject> object =
        stored->isString() ? JsonFields::parseObject(stored->toString(), &error) : std::nullopt;
    std::optional<Server> server = object ? Server::fromJson(*object, &error) : std::nullopt;
    if (!server)
        *unreadable = true;
    return server;
}
