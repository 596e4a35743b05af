#pragma once
// The Linux tunnel engine: the same stages and guards as the Windows engine, with the tunnel, the kill switch and
// the watchdog in korvane-tunnel-helper (see docs/linux-tunnel.md). The engine's own connection to the helper is
// the watchdog: when the client ends, the helper takes the tunnel down and keeps an armed block.
// Operations run one at a time and the newest intent wins (see OperationQueue). While connected, one poll a
// second reads the helper's status: it notices a tunnel that went away and gives the interface's real counters.

#include "service/engine/linux/tunnel_helper_client.h"
#include "service/engine/vpn_engine.h"

#include <QDateTime>
#include <QPointer>

#include <memory>
#include <optional>

class Clock;
class PreferenceStore;
class ClockTimer;

class LinuxWireguardEngine : public VpnEngine {
    Q_OBJECT
public:
    /// `preferences`, when given, says whether the armed block keeps the local network reachable.
    LinuxWireguardEngine(Clock& clock, std::unique_ptr<TunnelHelperClient> helper,
                         PreferenceStore* preferences = nullptr, QObject* parent = nullptr);
    ~LinuxWireguardEngine() override;

    QCoro::Task<> updateKillSwitch(bool on) override;
    QCoro::Task<bool> isKillSwitchBlocking() override;

private:
    QCoro::Task<> _startTunnel(VpnConfig config) override;
    /// True when a running tunnel took the new peer in place.
    QCoro::Task<bool> _switchInPlace(QString text);
    QCoro::Task<> _runConnectedSequence() override;
    bool _holdAfterFailedStart() override;
    QCoro::Task<> _stopTunnel(bool keepKillSwitch) override;
    QCoro::Task<bool> _applyKillSwitch(bool on);
    bool _allowLocalNetwork() const;

    void _startMonitor();
    /// Ends the poll and the connection's clock.
    void _stopMonitor();
    QCoro::Task<> _onMonitorTick();
    QCoro::Task<> _stopAfterDrop();
    void _publishStatus();

    Clock& m_clock;
    std::unique_ptr<TunnelHelperClient> m_helper;
    PreferenceStore* m_preferences = nullptr;
    bool _blocking = false;
    bool _tunnelUp = false;
    std::optional<QDateTime> _connectedAt;
    quint64 _bytesIn = 0;
    quint64 _bytesOut = 0;
    QPointer<ClockTimer> m_monitorTimer;
    bool m_polling = false;
};
