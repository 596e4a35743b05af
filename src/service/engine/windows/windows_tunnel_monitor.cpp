/*
 * Watches a Windows tunnel that came up, using three periodic timers set by start. The status tick
 * each second publishes the duration and the last byte counts. The traffic tick each second reads
 * the adapter's counters, and the adapter tick every five seconds emits tunnelDropped once when
 * the adapter is gone. The connected callback cancels the traffic and adapter timers once it reads
 * false; stop cancels all three and resets the counts.
 */
#include "service/engine/windows/windows_tunnel_monitor.h"

#include "platform/network_interfaces.h"
#include "service/wireguard/tunnel_names.h"
#include "core/clock.h"
#include "core/log.h"

#include <limits>

using namespace std::chrono_literals;

namespace {
/// A count beyond what the status carries reads as none, as the helper's unreadable counts do on Linux.
qint64 byteCount(quint64 count) {
    // For example, a count of 2^63 becomes 0 instead of a negative number.
    return count > quint64(std::numeric_limits<qint64>::max()) ? 0 : qint64(count);
}
} // namespace

WindowsTunnelMonitor::WindowsTunnelMonitor(Clock& clock, NetworkInterfaces& interfaces, std::function<bool()> connected,
                                           QObject* parent)
    : QObject(parent), m_clock(clock), m_interfaces(interfaces), m_connected(std::move(connected)) {}

WindowsTunnelMonitor::~WindowsTunnelMonitor() = default;

bool WindowsTunnelMonitor::tunnelPresent() const {
    const bool found = m_interfaces.names().contains(TunnelNames::tunnel);
    logEvent("WG",
             QStringLiteral("Tunnel adapter: ") + (found ? QStringLiteral("found") : QStringLiteral("not found")));
    return found;
}

void WindowsTunnelMonitor::start() {
    m_connectedAt = m_clock.now();
    // Each timer is cancelled before it is restarted, so a second start never leaves two of a kind
    // running.
    cancelTimer(m_statusTimer);
    m_statusTimer = m_clock.startPeriodic(1s, this, [this] { onStatusTick(); });
    cancelTimer(m_trafficTimer);
    m_trafficTimer = m_clock.startPeriodic(1s, this, [this] { onTrafficTick(); });
    cancelTimer(m_adapterTimer);
    m_adapterTimer = m_clock.startPeriodic(5s, this, [this] { onAdapterTick(); });
}

void WindowsTunnelMonitor::stop() {
    cancelTimer(m_statusTimer);
    cancelTimer(m_trafficTimer);
    cancelTimer(m_adapterTimer);
    m_connectedAt.reset();
    m_bytesIn = 0;
    m_bytesOut = 0;
}

void WindowsTunnelMonitor::onAdapterTick() {
    if (!m_connected()) {
        cancelTimer(m_adapterTimer);
        return;
    }
    if (tunnelPresent())
        return;
    // Cancelled first, so no later tick reports the same drop again.
    cancelTimer(m_adapterTimer);
    emit tunnelDropped();
}

void WindowsTunnelMonitor::onStatusTick() {
    // The connected callback never cancels this timer; it publishes for as long as a start time is
    // set.
    if (!m_connectedAt)
        return;
    VpnStatus status;
    status.durationMs = m_connectedAt->msecsTo(m_clock.now());
    status.bytesIn = m_bytesIn;
    status.bytesOut = m_bytesOut;
    emit statusChanged(status);
}

void WindowsTunnelMonitor::onTrafficTick() {
    if (!m_connected()) {
        cancelTimer(m_trafficTimer);
        return;
    }
    if (!m_connectedAt)
        return;
    // When the adapter has no counters, the previous counts stay.
    if (const auto counters = m_interfaces.counters(TunnelNames::tunnel)) {
        m_bytesIn = byteCount(counters->receivedBytes);
        m_bytesOut = byteCount(counters->sentBytes);
    }
}
