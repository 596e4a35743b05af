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
    QString interfaceName = seams.environment.variable(QStringLiteral("KORVANE_TUNNEL_INTERFACE"));
    if (interfaceName.isEmpty())
        interfaceName = TunnelHelperProtocol::defaultInterface;
    auto helper = std::make_unique<TunnelHelperClient>(seams.clock, socket, interfaceName);
    return std::make_unique<LinuxWireguardEngine>(seams.clock, std::move(helper), &seams.preferences);
#endif
}
