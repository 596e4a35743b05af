// The server catalogue and the selected server.

#include "controller/connection/connection_controller.h"

#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "data/api/api_client.h"
#include "data/api/endpoints.h"
#include "model/json_fields.h"
#include "model/server_model.h"
#include "service/vpn_stage.h"
#include "service/wireguard/config_builder.h"
#include "core/detached_task.h"
#include "core/log.h"
#include "core/whole_number.h"

#include <exception>

// A non-200 answer or an unparseable body leaves the current list untouched; only a parsed model
// replaces it and emits serversChanged.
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

// There are three outcomes: tapping the same server while it runs is ignored, an unusable pick is
// refused when a tunnel would move to it, and otherwise the pick is stored and selected and then
// switched to or connected.
void ConnectionController::saveSelectedServer(const Server& server) {
    const bool running = m_vpnState == VpnStage::Connected || m_vpnState == VpnStage::Connecting;
    // Selection comparisons keep the backend's types: the number 12 and the text "12" differ.
    if (m_selectedServer && m_selectedServer->id == server.id && running && !isSwitchingServer()) {
        logEvent("VPN", QStringLiteral("Same server clicked (id=%1) — ignoring")
                            .arg(server.id.isString() ? server.id.toString() : QString::number(server.id.toInteger())));
        return;
    }
    // A tunnel that is up or on its way moves to the pick; so the pick must be one a tunnel can be made from,
    // checked before anything is taken down.
    const bool moving =
        m_vpnState == VpnStage::Connected || checkConnecting() || connectInFlight() || isSwitchingServer();
    // The config is checked only when a tunnel would move; an idle pick without one is still
    // stored and handed to onTryConnect.
    if (moving && !WgConfigBuilder::isUsable(_vpnConfigForServer(server))) {
        showSnackBar(tr("Info"), noConfigurationMessage());
        return;
    }
    // It is persisted before the in-memory selection and its signal, and before the detached
    // connect or switch starts.
    storeSelectedServer(server);
    setSelectedServer(server);
    if (moving)
        startDetached("VPN", _switchServer());
    else
        startDetached("VPN", onTryConnect());
}

// This is a linear scan in catalogue order: the first server whose integerId equals id wins, and
// no match gives nullopt.
std::optional<Server> ConnectionController::_findServerById(qint64 id) const {
    for (const Server& server : m_servers) {
        if (server.integerId() == id)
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

// *unreadable must point to a bool. No entry, or JSON null, gives nullopt with *unreadable false.
// A non-string value or text that fails to parse as a server gives nullopt with *unreadable true.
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
