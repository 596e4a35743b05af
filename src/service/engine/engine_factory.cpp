#include "service/engine/engine_factory.h"

#include "platform/environment.h"
#include "service/engine/linux/linux_wireguard_engine.h"
#include "core/tunnel_helper_protocol.h"
#include "service/engine/windows/windows_wireguard_engine.h"

std::unique_ptr<VpnEngine> makePlatformEngine(EngineSeams seams) {
#ifdef Q_OS_WIN
    return std::make_unique<WindowsWireguardEngine>(seams);
#else
    QString socket = seams.environment.variable(QStringLiteral("KORVANE_TUNNEL_HELPER_SOCKET"));
    if (socket.isEmpty())
        socket = TunnelHelperProtocol::defaultSocketPath;
    // The interface is the helper's to name; a setting here only insists on one, and a mismatch is reported.
    const QString requiredInterface = seams.environment.variable(QStringLiteral("KORVANE_TUNNEL_INTERFACE"));
    auto helper = std::make_unique<TunnelHelperClient>(seams.clock, socket, requiredInterface);
    return std::make_unique<LinuxWireguardEngine>(seams.clock, std::move(helper), &seams.preferences);
#endif
}
