#pragma once
// The Linux tunnel engine: the same stages and guards as the Windows engine, with the tunnel, the kill switch and
// the watchdog in korvane-tunnel-helper (see docs/linux-tunnel.md). The engine's own connection to the helper is
// the watchdog: when the client ends, the helper takes the tunnel down and keeps an armed block.
// Operations run one at a time and the newest intent wins (see OperationQueue). While connected, one poll a
// second reads the helper's status: it notices a tunnel that went away and gives the interface's real counters.

#include "service/engine/linux/tunnel_helper_client.h"
#include "service/engine/vpn_engine.h"
#include "service/operation_queue.h"

#include <QDateTime>
#include <QPointer>

#include <memory>
#include <optional>

class Clock;
class ClockTimer;

class LinuxWireguardEngine : public VpnEngine {
    Q_OBJECT
public:
    LinuxWireguardEngine(Clock& clock, std::unique_ptr<TunnelHelperClient> helper, QObject* parent = nullptr);
    ~LinuxWireguardEngine() override;

    QCoro::Task<> startVpn(VpnConfig config, bool killSwitch) override;
    QCoro::Task<> stopVpn(bool keepKillSwitch = false) override;
    QCoro::Task<> updateKillSwitch(bool on) override;
    QCoro::Task<bool> isKillSwitchBlocking() override;
    bool isBusy() const override { return _busy; }

private:
    QCoro::Task<> _startTunnel(VpnConfig config);
    /// True when a running tunnel took the new peer in place.
    QCoro::Task<bool> _switchInPlace(QString text);
    QCoro::Task<> _runConnectedSequence();
    QCoro::Task<> _stopTunnel(bool keepKillSwitch);
    QCoro::Task<bool> _applyKillSwitch(bool on);
    bool _superseded() const { return m_operations.runningSuperseded(); }

    void _startMonitor();
    void _stopMonitor();
    QCoro::Task<> _onMonitorTick();
    QCoro::Task<> _stopAfterDrop();
    void _publishStatus();

    Clock& m_clock;
    std::unique_ptr<TunnelHelperClient> m_helper;
    OperationQueue m_operations;
    bool _busy = false;
    quint64 m_startIntent = 0;
    QString m_startConfig;
    bool _killSwitchEnabled = false;
    bool _blocking = false;
    bool _tunnelUp = false;
    std::optional<QDateTime> _connectedAt;
    quint64 _bytesIn = 0;
    quint64 _bytesOut = 0;
    QPointer<ClockTimer> m_monitorTimer;
    bool m_polling = false;
};
