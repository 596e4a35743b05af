// The kill switch: the firewall block applied through the privileged service, the SYSTEM scheduled tasks, or the
// script behind an elevation prompt, and the two saved flags that are the engine's only memory of it.
#include "controller/pref_keys.h"
#include "controller/preference_store.h"
#include "platform/file_system.h"
#include "service/vpn_stage.h"
#include "service/engine/windows/windows_wireguard_engine.h"
#include "service/wireguard/powershell_scripts.h"
#include "service/wireguard/tunnel_names.h"
#include "utils/clock.h"
#include "utils/log.h"

#include <exception>

using namespace std::chrono_literals;

QCoro::Task<bool> WindowsWireguardEngine::_applyKillSwitch(bool on) {
    QPointer<WindowsWireguardEngine> self(this);
    const QString state = on ? QStringLiteral("ON") : QStringLiteral("OFF");
    try {
        const std::optional<QString> reply =
            co_await _sendServiceCommand(on ? QStringLiteral("KILL_SWITCH_ON") : QStringLiteral("KILL_SWITCH_OFF"));
        if (!self)
            co_return false;
        if (reply && reply->trimmed() == QLatin1String("OK")) {
            logEvent("WG", QStringLiteral("Kill switch %1 via service").arg(state));
            co_return true;
        }
        if (co_await _ksTasksExist()) {
            if (!self)
                co_return false;
            if (co_await _runKsTask(on ? TunnelNames::killSwitchOnTask : TunnelNames::killSwitchOffTask)) {
                if (self)
                    logEvent("WG", QStringLiteral("Kill switch %1 via schtask").arg(state));
                co_return true;
            }
        }
        if (!self)
            co_return false;
        const QString script = on ? m_paths.killSwitchOnScript() : m_paths.killSwitchOffScript();
        if (m_seams.files.exists(script)) {
            logEvent("WG", QStringLiteral("Running KS script directly: ") + script);
            const ProcessResult result =
                co_await _runPsSilent(PowerShellScripts::runKillSwitchScriptElevated(script), 15s);
            if (!self)
                co_return false;
            logEvent("WG", QStringLiteral("KS script exit=%1").arg(result.exitCode));
            if (result.exitCode == 0) {
                logEvent("WG", QStringLiteral("Kill switch %1 via direct script").arg(state));
                co_await m_seams.clock.sleep(500ms);
                co_return true;
            }
        }
        logEvent("WG", QStringLiteral("Kill switch: no path available (connect once to set up)"));
    } catch (const std::exception& error) {
        logEvent("WG", QStringLiteral("Kill switch error: ") + QString::fromLocal8Bit(error.what()));
    }
    co_return false;
}

QCoro::Task<bool> WindowsWireguardEngine::_ksTasksExist() {
    const QStringList query{QStringLiteral("/Query"), QStringLiteral("/TN"), TunnelNames::killSwitchOnTask};
    const ProcessResult result = co_await _runSilent(QStringLiteral("schtasks"), query, 5s);
    co_return result.exitCode == 0;
}

QCoro::Task<bool> WindowsWireguardEngine::_runKsTask(QString name) {
    QPointer<WindowsWireguardEngine> self(this);
    const QStringList run{QStringLiteral("/Run"), QStringLiteral("/TN"), name};
    const ProcessResult result = co_await _runSilent(QStringLiteral("schtasks"), run, 15s);
    if (!self)
        co_return false;
    if (const auto error = _runError(result)) {
        logEvent("WG", QStringLiteral("schtasks run error: ") + *error);
        co_return false;
    }
    // The task runs on its own; give the firewall change a moment before relying on it.
    co_await m_seams.clock.sleep(900ms);
    co_return result.exitCode == 0;
}

QCoro::Task<> WindowsWireguardEngine::enableKillSwitch() {
    if (_isArmedFlag()) {
        logEvent("WG", QStringLiteral("Kill switch already armed — skip"));
        co_return;
    }
    QPointer<WindowsWireguardEngine> self(this);
    const bool applied = co_await _applyKillSwitch(true);
    if (self && applied)
        _setArmed(true);
}

QCoro::Task<> WindowsWireguardEngine::disableKillSwitch() {
    QPointer<WindowsWireguardEngine> self(this);
    const bool applied = co_await _applyKillSwitch(false);
    if (self && applied)
        _setArmed(false);
}

QCoro::Task<> WindowsWireguardEngine::_applyKillSwitchAfterConnect() {
    // The wish as it is now: a change made while the start ran is what the new connection gets.
    _setBlocking(false);
    if (_killSwitchEnabled && !_isArmedFlag())
        co_await enableKillSwitch();
    else if (!_killSwitchEnabled && _isArmedFlag())
        co_await disableKillSwitch();
}

QCoro::Task<> WindowsWireguardEngine::updateKillSwitch(bool on) {
    QPointer<WindowsWireguardEngine> self(this);
    _killSwitchEnabled = on;
    // Not a new intent: a start under way goes on and applies the wish itself; this then makes sure of it.
    const OperationQueue::Turn turn = co_await m_operations.waitTurn(m_operations.currentIntent());
    if (self)
        co_await _applyKillSwitchWish();
}

QCoro::Task<> WindowsWireguardEngine::_applyKillSwitchWish() {
    QPointer<WindowsWireguardEngine> self(this);
    if (_killSwitchEnabled) {
        if (_currentStage != VpnStage::connected && !_isTunnelActive()) {
            logEvent("WG", QStringLiteral("Kill switch pref ON (arms on next connect)"));
            co_return;
        }
        co_await enableKillSwitch();
        if (!self)
            co_return;
        _setBlocking(false);
        logEvent("WG", QStringLiteral("Kill switch armed while connected"));
        co_return;
    }
    co_await disableKillSwitch();
    if (!self)
        co_return;
    _setBlocking(false);
    if (_currentStage == VpnStage::killSwitchActive)
        _updateStage(VpnStage::disconnected);
    logEvent("WG", QStringLiteral("Kill switch turned OFF — internet restored"));
}

QCoro::Task<bool> WindowsWireguardEngine::isKillSwitchBlocking() {
    PreferenceStore& preferences = m_seams.preferences;
    if (_blocking || preferences.boolValue(PrefKey::killSwitchBlocking) == true)
        co_return true;
    co_return preferences.boolValue(PrefKey::killSwitchArmed) == true && !_isTunnelActive();
}

void WindowsWireguardEngine::_setArmed(bool value) {
    m_seams.preferences.write(PrefKey::killSwitchArmed, value);
}

void WindowsWireguardEngine::_setBlocking(bool value) {
    _blocking = value;
    m_seams.preferences.write(PrefKey::killSwitchBlocking, value);
}

bool WindowsWireguardEngine::_isArmedFlag() const {
    return m_seams.preferences.boolValue(PrefKey::killSwitchArmed) == true;
}
