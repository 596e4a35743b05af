#pragma once
// The client's side of korvane-tunnel-helper: one long-lived connection to its socket, one request at a time
// (later calls wait their turn), each answered by one reply line. The helper treats the end of this connection as
// the client being gone and takes the tunnel down, so the connection stays open while a tunnel is up.

#include <QCoroTask>
#include <QJsonObject>
#include <QLocalSocket>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class Clock;
class SignalLatch;

struct HelperReply {
    bool ok = false;
    /// The helper's reason, or why no answer came.
    QString error;
    /// The whole reply, for the status fields.
    QJsonObject body;
};

class TunnelHelperClient : public QObject {
    Q_OBJECT
public:
    TunnelHelperClient(Clock& clock, QString socketPath, QString interfaceName, QObject* parent = nullptr);
    ~TunnelHelperClient() override;

    QCoro::Task<HelperReply> bringUp(QString config);
    /// Changes the peer of the running tunnel in place.
    QCoro::Task<HelperReply> switchPeer(QString config);
    QCoro::Task<HelperReply> bringDown();
    /// `allowLocalNetwork`: the private ranges stay reachable while the block is armed.
    QCoro::Task<HelperReply> setKillSwitch(bool on, bool allowLocalNetwork = false);
    /// "up", "kill_switch_armed", "rx_bytes", "tx_bytes", "latest_handshake", "endpoint".
    QCoro::Task<HelperReply> status();
    /// Ends the connection; the helper then takes down a tunnel this client brought up.
    void disconnectFromHelper();

    const QString& interfaceName() const { return m_interfaceName; }

private:
    QCoro::Task<HelperReply> send(QJsonObject request);
    QCoro::Task<HelperReply> exchange(QByteArray line);
    QCoro::Task<std::optional<QByteArray>> readLine();
    /// Ends when the socket connects, has data, closes or fails, or when `limit` of clock time passed.
    QCoro::Task<> socketEvent(std::chrono::milliseconds limit);

    Clock& m_clock;
    QString m_socketPath;
    QString m_interfaceName;
    QLocalSocket m_socket;
    /// Released when the request before the newest one has its answer.
    std::shared_ptr<SignalLatch> m_lastInLine;
};
