#pragma once
// Brings the one WireGuard interface up and down with `ip` and `wg`, kernel WireGuard first and wireguard-go when
// the kernel has none. All traffic goes into the tunnel through a routing table of its own that the tunnel's own
// packets (marked) skip, so the endpoint stays reachable without a host route.

#include "dns_control.h"
#include "helper_options.h"
#include "wireguard_config.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class CommandRunner;

struct TunnelStatus {
    bool up = false;
    quint64 rxBytes = 0;
    quint64 txBytes = 0;
    qint64 latestHandshake = 0;
};

class TunnelControl {
public:
    /// Mark on the tunnel's own packets and the number of its routing table.
    static constexpr int kFwmark = 51820;

    TunnelControl(CommandRunner& runner, const HelperOptions& options);

    /// The error text, or empty when the tunnel is up; a failure leaves no tunnel behind.
    QCoro::Task<QString> bringUp(WireGuardConfig config);
    /// Changes the peer in place: the interface stays up, so nothing outside the tunnel slips out meanwhile.
    QCoro::Task<QString> switchPeer(WireGuardConfig config);
    /// Removes the interface, its routes and rules, and puts DNS back; safe when nothing is up.
    QCoro::Task<> bringDown();
    QCoro::Task<TunnelStatus> status();

    bool isUp() const { return m_current.has_value(); }
    const std::optional<WireGuardConfig>& current() const { return m_current; }

private:
    QCoro::Task<QString> createInterface();
    QCoro::Task<QString> setAddresses(const WireGuardConfig& config);
    QCoro::Task<QString> replaceAddresses(QList<CidrAddress> old, WireGuardConfig config);
    QCoro::Task<QString> addRoutes(const WireGuardConfig& config);
    QCoro::Task<> removeRoutes();
    /// `wg setconf` or `wg syncconf` with the configuration on standard input.
    QCoro::Task<QString> setPeer(const char* verb, const WireGuardConfig& config);
    QCoro::Task<QString> ip(QString line);
    bool interfaceExists() const;

    CommandRunner& m_runner;
    const HelperOptions& m_options;
    DnsControl m_dns;
    std::optional<WireGuardConfig> m_current;
};
