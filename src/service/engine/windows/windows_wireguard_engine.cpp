#include "service/engine/windows/windows_wireguard_engine.h"

#include "service/vpn_stage.h"
#include "utils/log.h"

WindowsWireguardEngine::WindowsWireguardEngine(EngineSeams seams, QObject* parent)
    : VpnEngine(parent), m_seams(seams), m_paths(seams.environment), m_locator(m_paths, seams.files) {}

WindowsWireguardEngine::~WindowsWireguardEngine() = default;
