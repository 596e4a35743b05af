#pragma once
// The client's side of korvane-tunnel-helper: one long-lived connection to its socket, one request at a time
// (later calls wait their turn), each answered by one reply line. The helper treats the end of this connection as
// the client being gone and takes the tunnel down, so the connection stays open while a tunnel is up.

#include <QCoroTask>
#include <QJsonObject>
#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class Clock;
class SignalLatch;

/// Why a request failed, as far as the user is concerned.
enum class HelperFailure {
    None,
    /// No helper listens on the socket (not running, or not reachable for this user).
    Unreachable,
    /// The helper took the request but gave no answer in time.
    NoAnswer,
    /// The helper refused the request; its reason is in the error text.
    Refused,
    /// The helper refused the WireGuard configuration.
    Config,
    /// The helper could not apply the firewall rules.
    Firewall,
    /// The helper could not set the tunnel up.
    Tunnel,
    /// The client is set to an interface other than the one the helper manages.
    InterfaceMismatch,
};

struct HelperReply {
    bool ok = false;
    HelperFailure failure = HelperFailure::None;
    /// The helper's reason, or why no answer came.
    QString error;
    /// The whole reply, for the status fields.
    QJsonObject body;
};

class TunnelHelperClient : public QObject {
    Q_OBJECT
public:
    /// `requiredInterface` is an explicit setting of the client: empty takes the interface the helper names, anything
    /// else must be that interface or every request fails with InterfaceMismatch.
    TunnelHelperClient(Clock& clock, QString socketPath, QString requiredInterface = {}, QObject* parent = nullptr);
    ~TunnelHelperClient() override;

    QCoro::Task<HelperReply> bringUp(QString config);
    /// Changes the peer of the running tunnel in place.
    QCoro::Task<HelperReply> switchPeer(QString config);
    QCoro::Task<HelperReply> bringDown();
    /// `allowLocalNetwork`: the private ranges stay reachable while the block is armed.
    QCoro::Task<HelperReply> setKillSwitch(bool on, bool allowLocalNetwork = false);
    /// The caller's excluded programs (absolute paths) and ranges (CIDR), and its running processes of those
    /// programs to move outside the tunnel; both lists empty turns the exclusion off.
    QCoro::Task<HelperReply> setSplitTunnel(QStringList apps, QStringList ranges, QList<qint64> pids = {});
    /// "up", "kill_switch_armed", "rx_bytes", "tx_bytes", "latest_handshake", "endpoint".
    QCoro::Task<HelperReply> status();
    /// Ends the connection; the helper then takes down a tunnel this client brought up.
    void disconnectFromHelper();

    /// The interface the helper named in its last greeting; empty before the first answer.
    const QString& interfaceName() const { return m_interfaceName; }

private:
    /// `namesInterface`: the request carries the helper's interface, filled in once it is known.
    QCoro::Task<HelperReply> send(QJsonObject request, bool namesInterface);
    QCoro::Task<HelperReply> exchange(QJsonObject request, bool namesInterface);
    /// Connects and greets the helper; a failed reply when either does not work out.
    QCoro::Task<HelperReply> openConnection();
    QCoro::Task<HelperReply> roundTrip(const QJsonObject& request);
    QCoro::Task<std::optional<QByteArray>> readLine();
    /// Ends when the socket connects, has data, closes or fails, or when `limit` of clock time passed.
    QCoro::Task<> socketEvent(std::chrono::milliseconds limit);

    Clock& m_clock;
    QString m_socketPath;
    QString m_requiredInterface;
    QString m_interfaceName;
    QLocalSocket m_socket;
    /// Released when the request before the newest one has its answer.
    std::shared_ptr<SignalLatch> m_lastInLine;
};
