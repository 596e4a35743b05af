#pragma once
// What the helper reads about its interface without starting a process, so a status asked for every few seconds
// costs no fork: whether the interface exists, its byte counters (sysfs) and, for wireguard-go, the peer's latest
// handshake from its control socket. The same socket takes wireguard-go's keys and peer, so a connect or a switch on
// it needs no `wg` process either.

#include <QCoroTask>
#include <QString>

#include <optional>

class LinkProbe {
public:
    virtual ~LinkProbe() = default;
    virtual bool exists(const QString& name) const = 0;
    virtual quint64 counter(const QString& name, const char* which) const = 0;
    /// Seconds since the epoch of the peer's latest handshake (0: none yet) from wireguard-go's control socket;
    /// nothing when the socket does not answer.
    virtual QCoro::Task<std::optional<qint64>> userspaceHandshake(QString name) = 0;
    /// Hands a "set=1" request (see WireGuardConfig::renderForUapi) to wireguard-go's control socket; the error
    /// text, or empty when it took it.
    virtual QCoro::Task<QString> userspaceSet(QString name, QByteArray request) = 0;
};

/// The real one: /sys/class/net and /var/run/wireguard/<name>.sock.
class SystemLinkProbe : public LinkProbe {
public:
    bool exists(const QString& name) const override;
    quint64 counter(const QString& name, const char* which) const override;
    QCoro::Task<std::optional<qint64>> userspaceHandshake(QString name) override;
    QCoro::Task<QString> userspaceSet(QString name, QByteArray request) override;
};

/// The latest handshake in a reply of the WireGuard control protocol ("get=1"); nothing when it is not one.
std::optional<qint64> handshakeFromUapi(const QByteArray& reply);
/// The "errno" of a control protocol reply; nothing when there is none.
std::optional<int> errnoFromUapi(const QByteArray& reply);
