#pragma once
// What the Linux engine and korvane-tunnel-helper say to each other over the helper's Unix socket: one JSON object
// per line each way. Requests carry "command" and its arguments; replies carry "ok" and, on failure, "error" and
// "error_kind" (what the client tells the user). A client's first request on a connection is "hello": the answer
// names the interface the helper manages and the commands it knows, so the two sides never each read a setting.

#include <QLatin1StringView>

namespace TunnelHelperProtocol {
inline constexpr QLatin1StringView defaultSocketPath{"/run/korvane-tunnel-helper.sock"};
inline constexpr QLatin1StringView defaultGroup{"korvane-vpn"};
inline constexpr QLatin1StringView defaultInterface{"korvane0"};
/// A request line longer than this is refused and its connection closed.
inline constexpr qsizetype maxMessageBytes = 64 * 1024;

/// Split tunnelling: each user's excluded programs run in `<cgroup v2 root>/korvane-split/uid-<uid>`.
inline constexpr QLatin1StringView splitCgroupName{"korvane-split"};
/// Bounds on one "split_tunnel" request.
inline constexpr qsizetype maxExcludedApps = 64;
inline constexpr qsizetype maxExcludedRanges = 256;
inline constexpr qsizetype maxExecutablePathLength = 4095;
inline constexpr qsizetype maxExcludedProcesses = 4096;

namespace Command {
inline constexpr QLatin1StringView up{"up"};
inline constexpr QLatin1StringView switchPeer{"switch"};
inline constexpr QLatin1StringView down{"down"};
inline constexpr QLatin1StringView killSwitch{"kill_switch"};
inline constexpr QLatin1StringView status{"status"};
inline constexpr QLatin1StringView hello{"hello"};
/// The caller's excluded programs ("apps") and address ranges ("ranges"); both empty turns the exclusion off.
inline constexpr QLatin1StringView splitTunnel{"split_tunnel"};
/// Moves the process on the other end of this connection (kernel credentials, nothing it says) into its user's
/// cgroup of excluded programs; a program started outside the tunnel sends it before it runs.
inline constexpr QLatin1StringView splitTunnelJoin{"split_tunnel_join"};
} // namespace Command

/// Values of "error_kind".
namespace ErrorKind {
/// The request itself was refused (unknown command or field, wrong interface).
inline constexpr QLatin1StringView request{"request"};
/// The WireGuard configuration cannot be used.
inline constexpr QLatin1StringView config{"config"};
/// The firewall rules could not be applied.
inline constexpr QLatin1StringView firewall{"firewall"};
/// The interface, its addresses, routes or DNS could not be set up.
inline constexpr QLatin1StringView tunnel{"tunnel"};
} // namespace ErrorKind

namespace Field {
inline constexpr QLatin1StringView command{"command"};
inline constexpr QLatin1StringView interfaceName{"interface"};
inline constexpr QLatin1StringView config{"config"};
inline constexpr QLatin1StringView on{"on"};
/// With "kill_switch": the private ranges stay reachable while the block is armed (default false).
inline constexpr QLatin1StringView allowLocalNetwork{"allow_local_network"};
/// With "split_tunnel": absolute executable paths, and CIDR ranges (IpRange).
inline constexpr QLatin1StringView apps{"apps"};
inline constexpr QLatin1StringView ranges{"ranges"};
/// With "split_tunnel" (optional): the caller's running processes of those programs, found by the caller, which
/// can read its own processes' executables (the helper, without CAP_SYS_PTRACE, cannot). Only processes wholly the
/// caller's are moved.
inline constexpr QLatin1StringView pids{"pids"};
/// Reply to "split_tunnel": how many running processes were moved outside the tunnel.
inline constexpr QLatin1StringView moved{"moved"};
inline constexpr QLatin1StringView ok{"ok"};
inline constexpr QLatin1StringView error{"error"};
inline constexpr QLatin1StringView errorKind{"error_kind"};
inline constexpr QLatin1StringView capabilities{"capabilities"};
inline constexpr QLatin1StringView up{"up"};
inline constexpr QLatin1StringView armed{"kill_switch_armed"};
inline constexpr QLatin1StringView rxBytes{"rx_bytes"};
inline constexpr QLatin1StringView txBytes{"tx_bytes"};
inline constexpr QLatin1StringView latestHandshake{"latest_handshake"};
inline constexpr QLatin1StringView endpoint{"endpoint"};
} // namespace Field
} // namespace TunnelHelperProtocol
