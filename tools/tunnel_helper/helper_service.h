#pragma once
// The helper itself: takes checked requests from the socket and runs them one at a time, in arrival order, so two
// clients (or a client and its own disconnect) never interleave on the interface or the firewall.
// The kill switch wish is kept on disk and enforced again at every start; a wish that cannot be kept is refused,
// and a state that cannot be read counts as armed. The connection that brought the tunnel up owns it: when that
// connection ends, the tunnel goes down (the block stays if the kill switch is armed), and the tear-down is
// retried until the kernel shows nothing of the tunnel left.

#include "command_runner.h"
#include "helper_options.h"
#include "helper_state.h"
#include "helper_request.h"
#include "split_tunnel.h"
#include "tunnel_control.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QHash>
#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class UnixSocketServer;

class HelperService : public QObject {
    Q_OBJECT
public:
    HelperService(HelperOptions options, CommandRunner& runner, QObject* parent = nullptr);
    ~HelperService() override;

    /// Clears what an earlier run left, enforces the saved kill switch, then listens. Error text or empty.
    QCoro::Task<QString> start();
    /// Tunnel down; the block stays when armed. For a clean stop of the service.
    QCoro::Task<> shutDown();
    /// Removes the interface, the routes, the DNS change and the firewall table, and forgets the armed wish.
    /// Refused (error text) while a helper serves the socket: it would put its block back from memory.
    QCoro::Task<QString> restoreInternet();

private:
    using Job = std::function<QCoro::Task<>()>;

    void enqueue(Job job);
    QCoro::Task<> drain();
    QCoro::Task<QJsonObject> handle(quint64 connection, HelperRequest request);
    QCoro::Task<QJsonObject> bringUp(quint64 connection, WireGuardConfig config);
    QCoro::Task<QJsonObject> status();
    /// A success reply with the kill switch as it stands ("kill_switch_armed", "allow_local_network").
    QJsonObject withKillSwitchState(QJsonObject reply) const;
    QCoro::Task<QString> applyFirewall(const WireGuardConfig* active);
    QCoro::Task<QJsonObject> setKillSwitch(KillSwitchRequest request);
    QCoro::Task<QJsonObject> setSplitTunnel(quint64 connection, SplitTunnelRequest request);
    QJsonObject joinSplitTunnel(quint64 connection);
    /// The rule for excluded packets exists exactly while a tunnel is up with something excluded.
    QCoro::Task<QString> syncSplitRule();
    /// Tunnel down and the firewall as the wish says; retried while anything of the tunnel is left.
    QCoro::Task<> takeDownAfterOwnerLeft();
    void onRequest(quint64 connection, const QByteArray& line);
    void onConnectionClosed(quint64 connection);
    bool serviceIsRunning() const;

    HelperOptions m_options;
    CommandRunner& m_runner;
    TunnelControl m_tunnel;
    SplitTunnel m_split;
    std::unique_ptr<UnixSocketServer> m_server;
    HelperState m_state;
    /// The ruleset last put in place, so an unchanged one is not loaded again.
    QByteArray m_appliedRules;
    std::optional<quint64> m_owner;
    /// The connection that set each user's exclusions: they end with it, as the tunnel ends with its owner.
    QHash<uid_t, quint64> m_splitOwners;
    std::deque<Job> m_jobs;
    bool m_draining = false;
};
