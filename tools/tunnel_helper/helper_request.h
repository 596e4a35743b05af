#pragma once
// The helper's typed commands. A request line becomes one of these only when every field is known and checked.

#include "wireguard_config.h"

#include "core/ip_range.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

struct BringUpRequest {
    WireGuardConfig config;
};
struct SwitchPeerRequest {
    WireGuardConfig config;
};
struct BringDownRequest {};
struct KillSwitchRequest {
    bool on = false;
    bool allowLocalNetwork = false;
};
struct StatusRequest {};
/// The caller's exclusions from the tunnel; both lists empty turns them off.
struct SplitTunnelRequest {
    /// Executables as the kernel shows them in /proc/<pid>/exe (symbolic links resolved), no duplicates.
    QStringList apps;
    QList<IpRange> ranges;
    /// Running processes of those programs, as the caller names them; moved only when wholly the caller's.
    QList<qint64> pids;
};
/// The caller's own process (from the connection's credentials) goes into its user's excluded cgroup.
struct SplitTunnelJoinRequest {};
/// A client's first request: which interface this helper manages and what it can do.
struct HelloRequest {};

using HelperRequest = std::variant<BringUpRequest, SwitchPeerRequest, BringDownRequest, KillSwitchRequest,
                                   StatusRequest, HelloRequest, SplitTunnelRequest, SplitTunnelJoinRequest>;

struct RequestError {
    QString message;
    /// A value of TunnelHelperProtocol::ErrorKind.
    QLatin1StringView kind;
};

/// Parses one request line; `interfaceName` is the only interface a request may name.
std::variant<HelperRequest, RequestError> parseHelperRequest(const QByteArray& line, const QString& interfaceName);
