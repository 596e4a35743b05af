#pragma once
// What watches a connected Windows tunnel: the tunnel's adapter every 5 s (a tunnel gone is reported once, as
// tunnelDropped), its traffic counters each second, and a status each second with the connection's duration and
// traffic. The adapter exists only while the tunnel runs, so its counters are this tunnel's traffic.

#include "model/vpn_status.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class Clock;
class ClockTimer;
class NetworkInterfaces;

class WindowsTunnelMonitor : public QObject {
    Q_OBJECT
public:
    /// `connected` says whether the engine is in "connected"; outside it (as during a switch) the adapter and
    /// traffic watches end by themselves.
    WindowsTunnelMonitor(Clock& clock, NetworkInterfaces& interfaces, std::function<bool()> connected,
                         QObject* parent = nullptr);
    ~WindowsTunnelMonitor() override;

    /// Whether the tunnel's adapter is there now; logged, as every check of it is.
    bool tunnelPresent() const;
    /// A connection begins now: its clock starts and so do the watches.
    void start();
    /// Ends the watches and forgets the connection's clock and traffic.
    void stop();

signals:
    void statusChanged(const VpnStatus& status);
    /// The adapter went away while connected; the adapter watch has ended.
    void tunnelDropped();

private:
    void onAdapterTick();
    void onStatusTick();
    void onTrafficTick();

    Clock& m_clock;
    NetworkInterfaces& m_interfaces;
    std::function<bool()> m_connected;
    std::optional<QDateTime> m_connectedAt;
    qint64 m_bytesIn = 0;
    qint64 m_bytesOut = 0;
    QPointer<ClockTimer> m_adapterTimer;
    QPointer<ClockTimer> m_statusTimer;
    QPointer<ClockTimer> m_trafficTimer;
};
