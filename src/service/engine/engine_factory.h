#pragma once
// The one place that picks the tunnel engine for this platform.

#include "service/engine/engine_seams.h"
#include "service/engine/vpn_engine.h"

#include <memory>

/// Windows: the WireGuard for Windows engine. Linux: the engine behind korvane-tunnel-helper, at the socket
/// KORVANE_TUNNEL_HELPER_SOCKET names (default /run/korvane-tunnel-helper.sock).
std::unique_ptr<VpnEngine> makePlatformEngine(EngineSeams seams);
