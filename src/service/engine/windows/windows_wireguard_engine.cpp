/*
 * Builds the engine's helpers from one set of seams and wires the monitor in: its status goes out
 * as statusPublished, and a dropped tunnel goes to _onTunnelDropped.
 */
#include "service/engine/windows/windows_wireguard_engine.h"

#include "service/vpn_stage.h"

// Declaration order builds m_paths and m_tools before the locator and kill switch that take them.
WindowsWireguardEngine::WindowsWireguardEngine(EngineSeams seams, QObject* parent)
    : VpnEngine(parent), m_seams(seams), m_paths(seams.environment), m_locator(m_paths, seams.files),
      m_tools(seams.runner), m_killSwitch(m_tools, m_paths, seams.files, seams.clock, seams.preferences),
      m_monitor(seams.clock, seams.interfaces, [this] { return m_currentStage == VpnStage::Connected; }),
      m_watchdog(seams.runner, seams.environment) {
    connect(&m_monitor, &WindowsTunnelMonitor::statusChanged, this, &VpnEngine::statusPublished);
    connect(&m_monitor, &WindowsTunnelMonitor::tunnelDropped, this, &WindowsWireguardEngine::_onTunnelDropped);
}

WindowsWireguardEngine::~WindowsWireguardEngine() = default;
