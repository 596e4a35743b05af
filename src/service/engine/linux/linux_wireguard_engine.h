#pragma once
// The Linux tunnel engine: the same stages and guards as the Windows engine, with the tunnel, the kill switch and
// the watchdog in korvane-tunnel-helper (see docs/linux-tunnel.md). The engine's own connection to the helper is
// the watchdog: when the client ends, the helper takes the tunnel down and keeps an armed block.
// Operations run one at a time and the newest intent wins (see OperationQueue). While connected, one poll every five
// seconds reads the helper's status (no process runs for it): it notices a tunnel that went away, a server that no
// longer answers handshakes, and gives the interface's real counters.

#include "service/engine/linux/tunnel_helper_client.h"
#include "service/engine/vpn_engine.h"

#include <QDateTime>
#include <QPointer>

#include <chrono>

#include <memory>
#include <optional>
#include <utility>

class Clock;
class PreferenceStore;
class ClockTimer;

class LinuxWireguardEngine : public VpnEngine {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds pollPeriod{5};
    /// Silence after which the server counts as not answering. A live peer with the 25 s keepalive renews its
    /// session within about 145 s (rekey after 120 s), and WireGuard itself forces one at 165 s; past that it is
    /// gone, and the 5 s poll still tells the user within three minutes.
    static constexpr std::chrono::seconds silenceLimit{170};

    /// How long a tunnel that came up may wait for the server's first WireGuard handshake before the start fails.
    static constexpr std::chrono::milliseconds defaultHandshakeLimit{15000};

    /// `preferences`, when given, says whether the armed block keeps the local network reachable and what is
    /// excluded from the tunnel.
    LinuxWireguardEngine(Clock& clock, std::unique_ptr<TunnelHelperClient> helper,
                         PreferenceStore* preferences = nullptr,
                         std::chrono::milliseconds handshakeLimit = defaultHandshakeLimit, QObject* parent = nullptr);
    ~LinuxWireguardEngine() override;

    QCoro::Task<KillSwitchOutcome> updateKillSwitch(bool on) override;
    QCoro::Task<bool> isKillSwitchBlocking() override;
    QCoro::Task<QString> updateSplitTunnel() override;

private:
    QCoro::Task<> _startTunnel(VpnConfig config) override;
    /// True when a running tunnel took the new peer in place.
    QCoro::Task<bool> _switchInPlace(QString text);
    QCoro::Task<> _runConnectedSequence() override;
    bool _holdAfterFailedStart() override;
    QCoro::Task<> _stopTunnel(bool keepKillSwitch) override;
    /// Asks the helper to take the tunnel down (a refusal is logged); false when the engine is gone meanwhile.
    QCoro::Task<bool> _bringTunnelDown();
    QCoro::Task<bool> _applyKillSwitch(bool on);
    /// True once the server answered a handshake; false when the limit passed, the helper failed or the start
    /// was superseded.
    QCoro::Task<bool> _awaitHandshake();
    bool _allowLocalNetwork() const;
    /// Sends the stored split tunnelling settings; error text or empty. A user who never excluded anything sends
    /// nothing.
    QCoro::Task<QString> _applySplitTunnel();

    void _startMonitor();
    /// Ends the poll and the connection's clock.
    void _stopMonitor();
    QCoro::Task<> _onMonitorTick();
    QCoro::Task<> _stopAfterDrop();
    void _publishStatus();
    void _judgeHandshake(qint64 latestHandshakeSecs);

    Clock& m_clock;
    std::unique_ptr<TunnelHelperClient> m_helper;
    PreferenceStore* m_preferences = nullptr;
    std::chrono::milliseconds m_handshakeLimit;
    bool m_blocking = false;
    bool m_tunnelUp = false;
    std::optional<QDateTime> m_connectedAt;
    qint64 _bytesIn = 0;
    qint64 _bytesOut = 0;
    QPointer<ClockTimer> m_monitorTimer;
    bool m_polling = false;
    /// The kill switch (armed, local network allowed) the helper reported with the last connect or switch.
    std::optional<std::pair<bool, bool>> m_reportedKillSwitch;
    /// The helper holds exclusions of ours: a later "nothing excluded" must reach it to lift them.
    bool m_splitSent = false;
};
