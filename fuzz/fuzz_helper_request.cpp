// The tunnel helper's request line and the WireGuard configuration inside it: what a group member sends to a root
// process. A request that is taken names only the helper's interface, and the configuration that leaves the parser
// holds checked values only: keys and addresses without a line break or anything else that could add a line to
// what `wg` reads, lists within their bounds, and nothing but the keys the helper writes itself.
#include "fuzz_check.h"

#include "helper_request.h"

#include "core/tunnel_helper_protocol.h"

#include <QByteArray>
#include <QRegularExpression>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

const QString kInterface = QStringLiteral("korvane0");

void checkConfig(const WireGuardConfig& config) {
    FUZZ_CHECK(isWireGuardKey(config.privateKey));
    FUZZ_CHECK(isWireGuardKey(config.peer.publicKey));
    FUZZ_CHECK(config.peer.presharedKey.isEmpty() || isWireGuardKey(config.peer.presharedKey));
    FUZZ_CHECK(!config.addresses.isEmpty() && config.addresses.size() <= kMaxAddresses);
    FUZZ_CHECK(config.dns.size() <= kMaxDnsServers);
    FUZZ_CHECK(!config.peer.allowedIps.isEmpty() && config.peer.allowedIps.size() <= kMaxAllowedIps);
    FUZZ_CHECK(config.mtu >= 1280 && config.mtu <= 9000);
    FUZZ_CHECK(config.peer.endpoint.port > 0);
    for (const CidrAddress& cidr : config.peer.allowedIps + config.addresses) {
        FUZZ_CHECK(parseIpAddress(cidr.address.text) == cidr.address);
        FUZZ_CHECK(cidr.prefix >= 0 && cidr.prefix <= (cidr.isIpv6() ? 128 : 32));
    }
    for (const IpAddress& server : config.dns)
        FUZZ_CHECK(parseIpAddress(server.text) == server);

    static const QRegularExpression known(
        QStringLiteral("^(\\[Interface\\]|\\[Peer\\]|PrivateKey = |FwMark = |PublicKey = |PresharedKey = |"
                       "AllowedIPs = |Endpoint = |PersistentKeepalive = |$)"));
    for (const QString& line : config.renderForWg(0x4b56).split(QLatin1Char('\n')))
        FUZZ_CHECK(known.match(line).hasMatch());
}

/// Exclusions that reach the firewall and the cgroups: bounded, absolute paths of existing files without control
/// characters, ranges in their canonical form (what nft is given), real process ids.
void checkSplitTunnel(const SplitTunnelRequest& request) {
    FUZZ_CHECK(request.apps.size() <= TunnelHelperProtocol::maxExcludedApps);
    FUZZ_CHECK(request.ranges.size() <= TunnelHelperProtocol::maxExcludedRanges);
    FUZZ_CHECK(request.pids.size() <= TunnelHelperProtocol::maxExcludedProcesses);
    FUZZ_CHECK(request.pids.isEmpty() || !request.apps.isEmpty());
    for (const QString& app : request.apps) {
        FUZZ_CHECK(app.startsWith(QLatin1Char('/')));
        FUZZ_CHECK(std::none_of(app.begin(), app.end(), [](QChar c) { return c.unicode() < 0x20; }));
    }
    for (const IpRange& range : request.ranges)
        FUZZ_CHECK(IpRange::parse(range.toString()) == range);
    for (const qint64 pid : request.pids)
        FUZZ_CHECK(pid >= 2 && pid <= (1 << 22));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray line(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto parsed = parseHelperRequest(line, kInterface);
    if (const auto* request = std::get_if<HelperRequest>(&parsed)) {
        if (const auto* up = std::get_if<BringUpRequest>(request))
            checkConfig(up->config);
        if (const auto* change = std::get_if<SwitchPeerRequest>(request))
            checkConfig(change->config);
        if (const auto* split = std::get_if<SplitTunnelRequest>(request))
            checkSplitTunnel(*split);
        // Requests that act on the tunnel name its interface; the others are not about one interface.
        if (std::holds_alternative<BringUpRequest>(*request) || std::holds_alternative<SwitchPeerRequest>(*request) ||
            std::holds_alternative<BringDownRequest>(*request) || std::holds_alternative<StatusRequest>(*request))
            FUZZ_CHECK(line.contains(kInterface.toLatin1()));
    } else {
        FUZZ_CHECK(!std::get<RequestError>(parsed).message.isEmpty());
    }
    // The same bytes as a bare configuration.
    const auto config = parseWireGuardConfig(QString::fromUtf8(line));
    if (const auto* ok = std::get_if<WireGuardConfig>(&config))
        checkConfig(*ok);
    return 0;
}
