#include "service/engine/windows/windows_wireguard_engine.h"

#include "service/vpn_stage.h"
#include "utils/log.h"

WindowsWireguardEngine::WindowsWireguardEngine(EngineSeams seams, QObject* parent)
    : VpnEngine(parent), m_seams(seams), m_paths(seams.environment), m_locator(m_paths, seams.files) {}

WindowsWireguardEngine::~WindowsWireguardEngine() = default;

QCoro::Task<> WindowsWireguardEngine::startVpn(VpnConfig config, bool killSwitch) {
    _killSwitchEnabled = killSwitch; // the newest wish, also for a start already under way
    if (_busy && m_startIntent == m_operations.currentIntent() && m_startConfig == config.config)
        co_return;
    QPointer<WindowsWireguardEngine> self(this);
    const quint64 intent = m_operations.newIntent();
    m_startIntent = intent;
    m_startConfig = config.config;
    _busy = true;
    {
        const OperationQueue::Turn turn = co_await m_operations.waitTurn(intent);
        if (self && !turn.superseded())
            co_await _startTunnel(std::move(config));
    }
    if (self && m_startIntent == intent)
        _busy = false;
}

QCoro::Task<> WindowsWireguardEngine::stopVpn(bool keepKillSwitch) {
    QPointer<WindowsWireguardEngine> self(this);
    _killSwitchEnabled = keepKillSwitch;
    const OperationQueue::Turn turn = co_await m_operations.waitTurn(m_operations.newIntent());
    if (self && !turn.superseded())
        co_await _stopTunnel(keepKillSwitch);
}
