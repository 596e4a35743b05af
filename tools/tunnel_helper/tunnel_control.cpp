#include "tunnel_control.h"

#include "command_runner.h"

#include <QFile>
#include <QtDebug>

#include <algorithm>

namespace {

/// Argument lists from one line: every part is a checked name, address or number, none holds a space.
QStringList words(const QString& line) {
    return line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString family(bool v6) {
    return v6 ? QStringLiteral("-6") : QStringLiteral("-4");
}

} // namespace

TunnelControl::TunnelControl(CommandRunner& runner, const HelperOptions& options, LinkProbe* probe)
    : m_runner(runner), m_options(options), m_probe(probe ? *probe : m_systemProbe), m_dns(runner, options) {}

bool TunnelControl::interfaceExists() const {
    return m_probe.exists(m_options.interfaceName);
}

QCoro::Task<QString> TunnelControl::ip(QString line) {
    const QStringList arguments = words(line);
    const CommandResult result = co_await m_runner.run(QStringLiteral("ip"), arguments);
    co_return result.ok() ? QString() : QStringLiteral("ip %1: %2").arg(line, result.reason());
}

QCoro::Task<QString> TunnelControl::createInterface() {
    const QString name = m_options.interfaceName;
    // A kernel without WireGuard fails the same way on every connect: it is asked once per run.
    if (m_options.backend != HelperOptions::Backend::Userspace && m_kernelWorks.value_or(true)) {
        const QStringList kernelArguments = words(QStringLiteral("link add dev %1 type wireguard").arg(name));
        const CommandResult kernel = co_await m_runner.run(QStringLiteral("ip"), kernelArguments);
        if (kernel.ok()) {
            m_kernelWorks = true;
            m_userspace = false;
            co_return QString();
        }
        if (m_options.backend == HelperOptions::Backend::Kernel)
            co_return QStringLiteral("kernel WireGuard is not available: ") + kernel.reason();
        if (!m_kernelWorks)
            qInfo().noquote() << "[Helper] No kernel WireGuard; using wireguard-go";
        m_kernelWorks = false;
    }
    // wireguard-go detaches by itself and ends when its interface is deleted.
    const QStringList userspaceArguments(name);
    const CommandResult userspace = co_await m_runner.run(QStringLiteral("wireguard-go"), userspaceArguments);
    if (!userspace.ok() || !interfaceExists())
        co_return QStringLiteral("wireguard-go could not create the interface: ") + userspace.reason();
    m_userspace = true;
    co_return QString();
}

QCoro::Task<QString> TunnelControl::ipBatch(bool v6, QStringList lines) {
    if (lines.isEmpty())
        co_return QString();
    // One process for all of a family's steps; it stops at the first that fails and says which.
    const QStringList arguments{family(v6), QStringLiteral("-batch"), QStringLiteral("-")};
    const QByteArray input = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1();
    const CommandResult result = co_await m_runner.run(QStringLiteral("ip"), arguments, input);
    co_return result.ok() ? QString() : QStringLiteral("ip: %1").arg(result.reason());
}

QCoro::Task<QString> TunnelControl::replaceAddresses(QList<CidrAddress> old, WireGuardConfig config) {
    // New addresses go on before the old ones come off: a device left without an IPv4 address loses every route
    // through it, and traffic would leave outside the tunnel until they were made again.
    for (const CidrAddress& address : config.addresses) {
        if (old.contains(address))
            continue;
        const QString error =
            co_await ip(QStringLiteral("%1 address add %2 dev %3")
                            .arg(family(address.isIpv6()), address.toString(), m_options.interfaceName));
        if (!error.isEmpty())
            co_return error;
    }
    for (const CidrAddress& address : old) {
        if (config.addresses.contains(address))
            continue;
        const QString error =
            co_await ip(QStringLiteral("%1 address del %2 dev %3")
                            .arg(family(address.isIpv6()), address.toString(), m_options.interfaceName));
        if (!error.isEmpty())
            co_return error;
    }
    co_return QString();
}

QStringList TunnelControl::routeLines(const WireGuardConfig& config, bool v6) const {
    const QString table = QString::number(kFwmark);
    QStringList lines;
    for (const CidrAddress& allowed : config.peer.allowedIps) {
        // `add`, never `replace`: the table is the helper's own and empty before.
        if (allowed.isIpv6() == v6)
            lines << QStringLiteral("route add %1 dev %2 table %3")
                         .arg(allowed.toString(), m_options.interfaceName, table);
    }
    if (lines.isEmpty())
        return lines;
    // Unmarked traffic asks the main table first without its default route (so the local networks and every more
    // specific route there win), then the tunnel's table; the tunnel's own marked packets skip both.
    lines << QStringLiteral("rule add priority %1 table main suppress_prefixlength 0").arg(kSuppressRulePriority)
          << QStringLiteral("rule add priority %1 not fwmark %2 table %2").arg(kTunnelRulePriority).arg(table);
    return lines;
}

QCoro::Task<QString> TunnelControl::addRoutes(const WireGuardConfig& config) {
    m_routesInstalled = true;
    for (const bool v6 : {false, true}) {
        const QString error = co_await ipBatch(v6, routeLines(config, v6));
        if (!error.isEmpty())
            co_return error;
    }
    markRepliesValid(config);
    co_return QString();
}

void TunnelControl::markRepliesValid(const WireGuardConfig& config) {
    if (std::none_of(config.peer.allowedIps.begin(), config.peer.allowedIps.end(),
                     [](const CidrAddress& allowed) { return !allowed.isIpv6(); }))
        return;
    // Replies to marked packets must pass reverse-path checks.
    QFile validMark(QStringLiteral("/proc/sys/net/ipv4/conf/all/src_valid_mark"));
    if (validMark.open(QIODevice::WriteOnly))
        validMark.write("1");
}

QStringList TunnelControl::ownRules(bool v6) {
    const QString table = QString::number(kFwmark);
    return {QStringLiteral("%1 rule delete priority %2 table main suppress_prefixlength 0")
                .arg(family(v6))
                .arg(kSuppressRulePriority),
            QStringLiteral("%1 rule delete priority %2 not fwmark %3 table %3")
                .arg(family(v6))
                .arg(kTunnelRulePriority)
                .arg(table)};
}

QCoro::Task<> TunnelControl::removeRoutes() {
    if (!m_routesInstalled)
        co_return;
    m_routesInstalled = false;
    const QString table = QString::number(kFwmark);
    for (const bool v6 : {false, true}) {
        // Only the helper's own rules, by priority and selector; each until none is left (also a crashed run's).
        for (const QString& rule : ownRules(v6)) {
            const QStringList arguments = words(rule);
            for (int guard = 0; guard < 16; ++guard) {
                const CommandResult result = co_await m_runner.run(QStringLiteral("ip"), arguments);
                if (!result.ok())
                    break;
            }
        }
        const QStringList flush = words(QStringLiteral("%1 route flush table %2").arg(family(v6), table));
        co_await m_runner.run(QStringLiteral("ip"), flush);
    }
}

QCoro::Task<QString> TunnelControl::leftovers() {
    QStringList left;
    if (interfaceExists())
        left << QStringLiteral("interface %1").arg(m_options.interfaceName);
    for (const bool v6 : {false, true}) {
        for (const int priority : {kSuppressRulePriority, kTunnelRulePriority}) {
            const QStringList arguments =
                words(QStringLiteral("%1 rule list priority %2").arg(family(v6)).arg(priority));
            const CommandResult shown = co_await m_runner.run(QStringLiteral("ip"), arguments);
            if (!shown.ok())
                left << QStringLiteral("rules unreadable (%1)").arg(shown.reason());
            else if (!shown.out.trimmed().isEmpty())
                left << QStringLiteral("%1 rule at priority %2")
                            .arg(v6 ? QStringLiteral("IPv6") : QStringLiteral("IPv4"))
                            .arg(priority);
        }
    }
    co_return left.isEmpty() ? QString()
                             : QStringLiteral("still there after the tear-down: ") + left.join(QStringLiteral(", "));
}

QCoro::Task<QString> TunnelControl::configurePeer(const WireGuardConfig& config, QString replacedPeerKey) {
    if (m_userspace) {
        // wireguard-go takes the keys and the peer on its control socket: no `wg` process per connect or switch.
        const QString error =
            co_await m_probe.userspaceSet(m_options.interfaceName, config.renderForUapi(kFwmark, replacedPeerKey));
        co_return error;
    }
    const QLatin1String verb(replacedPeerKey.isEmpty() ? "setconf" : "syncconf");
    const QStringList arguments = words(QStringLiteral("%1 %2 /dev/stdin").arg(verb, m_options.interfaceName));
    const QByteArray text = config.renderForWg(kFwmark).toUtf8();
    const CommandResult wg = co_await m_runner.run(QStringLiteral("wg"), arguments, text);
    co_return wg.ok() ? QString() : QStringLiteral("wg %1: %2").arg(verb, wg.reason());
}

QCoro::Task<QString> TunnelControl::bringUp(WireGuardConfig config) {
    QString error = co_await prepare();
    if (error.isEmpty())
        error = co_await raise(std::move(config));
    co_return error;
}

QCoro::Task<QString> TunnelControl::prepare() {
    if (m_current || m_routesInstalled || interfaceExists())
        co_await bringDown();
    const QString error = co_await createInterface();
    if (!error.isEmpty()) {
        qWarning().noquote() << "[Helper] Bring-up failed:" << error;
        co_await bringDown();
    }
    co_return error;
}

QCoro::Task<QString> TunnelControl::raise(WireGuardConfig config) {
    // Addresses, the link and the routes and rules of each family in one `ip` each (most tunnels: one in all).
    QStringList v4;
    QStringList v6;
    for (const CidrAddress& address : config.addresses)
        (address.isIpv6() ? v6 : v4)
            << QStringLiteral("address add %1 dev %2").arg(address.toString(), m_options.interfaceName);
    v4 << QStringLiteral("link set dev %1 mtu %2 up").arg(m_options.interfaceName).arg(config.mtu);
    m_routesInstalled = true;
    v4 += routeLines(config, false);
    v6 += routeLines(config, true);
    // The peer goes in while `ip` works: wireguard-go sends its first handshake as soon as it has the peer, so this
    // comes only after the firewall (which lets the endpoint through an armed block) is in place.
    QCoro::Task<QString> peer = configurePeer(config, QString());
    QString error = co_await ipBatch(false, v4);
    if (error.isEmpty())
        error = co_await ipBatch(true, v6);
    const QString peerError = co_await std::move(peer);
    if (error.isEmpty())
        error = peerError;
    if (error.isEmpty()) {
        markRepliesValid(config);
        error = co_await m_dns.apply(config.dns);
    }
    if (!error.isEmpty()) {
        qWarning().noquote() << "[Helper] Bring-up failed:" << error;
        co_await bringDown();
        co_return error;
    }
    m_current = std::move(config);
    qInfo().noquote() << "[Helper] Tunnel up on" << m_options.interfaceName << "to"
                      << m_current->peer.endpoint.toString();
    co_return QString();
}

QCoro::Task<QString> TunnelControl::switchPeer(WireGuardConfig config) {
    if (!m_current || !interfaceExists())
        co_return QStringLiteral("no tunnel is up to switch");
    // syncconf swaps the peer set in place: no moment without the interface or its routes.
    QString error = co_await configurePeer(config, m_current->peer.publicKey);
    if (error.isEmpty() && config.addresses != m_current->addresses)
        error = co_await replaceAddresses(m_current->addresses, config);
    if (error.isEmpty() && config.mtu != m_current->mtu)
        error = co_await ip(QStringLiteral("link set dev %1 mtu %2").arg(m_options.interfaceName).arg(config.mtu));
    // Routes follow the allowed addresses only: a new endpoint needs none, the fwmark keeps it outside.
    if (error.isEmpty() && config.peer.allowedIps != m_current->peer.allowedIps) {
        co_await removeRoutes();
        error = co_await addRoutes(config);
    }
    if (error.isEmpty() && config.dns != m_current->dns)
        error = co_await m_dns.apply(config.dns);
    if (!error.isEmpty()) {
        qWarning().noquote() << "[Helper] Switch failed:" << error;
        co_await bringDown();
        co_return error;
    }
    m_current = std::move(config);
    qInfo().noquote() << "[Helper] Peer switched to" << m_current->peer.endpoint.toString();
    co_return QString();
}

QCoro::Task<> TunnelControl::bringDown() {
    const bool wasUp = m_current.has_value();
    m_current.reset();
    // DNS first: once the interface is gone, everything of the tunnel is.
    co_await m_dns.restore();
    if (interfaceExists())
        co_await ip(QStringLiteral("link delete dev %1").arg(m_options.interfaceName));
    co_await removeRoutes();
    if (wasUp)
        qInfo().noquote() << "[Helper] Tunnel down on" << m_options.interfaceName;
}

QCoro::Task<> TunnelControl::clearLeftovers() {
    m_routesInstalled = true;
    co_await bringDown();
}

QCoro::Task<TunnelStatus> TunnelControl::status() {
    TunnelStatus status;
    status.up = interfaceExists();
    if (!status.up)
        co_return status;
    status.rxBytes = m_probe.counter(m_options.interfaceName, "rx_bytes");
    status.txBytes = m_probe.counter(m_options.interfaceName, "tx_bytes");
    if (m_userspace) {
        const std::optional<qint64> handshake = co_await m_probe.userspaceHandshake(m_options.interfaceName);
        if (handshake) {
            status.latestHandshake = *handshake;
            co_return status;
        }
    }
    const QStringList arguments = words(QStringLiteral("show %1 latest-handshakes").arg(m_options.interfaceName));
    const CommandResult handshakes = co_await m_runner.run(QStringLiteral("wg"), arguments);
    const QList<QByteArray> fields = handshakes.out.trimmed().split('\t');
    if (handshakes.ok() && fields.size() == 2)
        status.latestHandshake = fields[1].toLongLong();
    co_return status;
}
