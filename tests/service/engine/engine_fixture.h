#pragma once
// A fresh engine on a simulated Windows machine (WireGuard installed, nothing else set up), driven by a manual
// clock. drive() runs a started operation to its end, moving time in small steps.

#include "coro_test.h"
#include "fake_platform.h"
#include "manual_clock.h"
#include "simulated_windows_host.h"

#include "storage/preference_store.h"
#include "service/engine/windows/windows_wireguard_engine.h"

#include <QTemporaryDir>

#include <memory>

inline const QString kServerConfig = QStringLiteral("[Interface]\n"
                                                    "PrivateKey = c2VjcmV0LXByaXZhdGUta2V5LXZhbHVl\n"
                                                    "Address = 10.8.0.2/32\n"
                                                    "DNS = 10.8.0.1\n"
                                                    "\n"
                                                    "[Peer]\n"
                                                    "PublicKey = c2VydmVyLXB1YmxpYy1rZXk=\n"
                                                    "Endpoint = 203.0.113.5:51820\n"
                                                    "AllowedIPs = 0.0.0.0/0\n"
                                                    "PersistentKeepalive = 25\n");

inline const QString kOtherServerConfig =
    QString(kServerConfig).replace(QStringLiteral("203.0.113.5"), QStringLiteral("198.51.100.7"));

struct EngineFixture {
    QTemporaryDir dir;
    ManualClock clock;
    SimulatedWindowsHost host{clock};
    FakeDataProtection protection;
    PreferenceStore preferences{dir.filePath(QStringLiteral("prefs.json")), protection};
    std::unique_ptr<WindowsWireguardEngine> engine;
    std::unique_ptr<StageSubscription> subscription;
    QStringList stages;

    EngineFixture() {
        preferences.open();
        host.installWireGuard();
        engine = std::make_unique<WindowsWireguardEngine>(EngineSeams{clock, host, host, host, host, preferences});
        subscription = engine->vpnStageSnapshot();
        QObject::connect(subscription.get(), &StageSubscription::stage, subscription.get(),
                         [this](VpnStage stage) { stages << QString(stageText(stage)); });
    }

    /// Advances the clock until the probe is done; the time it took, or -1 when it did not end within `limitMs`.
    template <typename T> qint64 drive(const TaskProbe<T>& probe, qint64 limitMs = 400000) {
        const qint64 start = clock.elapsedMs();
        ManualClock::settle();
        while (!probe.done() && clock.elapsedMs() - start < limitMs)
            clock.advance(Millis(50));
        ManualClock::settle();
        return probe.done() ? clock.elapsedMs() - start : -1;
    }

    bool connect(const QString& config = kServerConfig, bool killSwitch = false) {
        auto probe = startTask(engine->startVpn(VpnConfig{config}, killSwitch));
        return drive(probe) >= 0;
    }

    bool stop(bool keepKillSwitch = false) {
        auto probe = startTask(engine->stopVpn(keepKillSwitch));
        return drive(probe) >= 0;
    }

    /// A first connect through the elevated set-up, as on a machine where the client runs for the first time.
    void setUpMachine(bool withPrivilegedService) {
        if (withPrivilegedService)
            host.placePrivilegedServiceProgram();
        connect();
        stop();
        stages.clear();
        host.commandLog.clear();
        host.elevationPrompts = 0;
    }

    int countCommands(const QStringList& command) const {
        return static_cast<int>(std::count(host.commandLog.begin(), host.commandLog.end(), command));
    }
};
