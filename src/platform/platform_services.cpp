/*
 * Builds the real platform services in an order that lets later ones borrow earlier ones: the
 * clock comes first, because the process runner and data protection take it by reference, and data
 * protection also needs the environment's app data folder.
 */
#include "platform/platform_services.h"

#include "core/tunnel_helper_protocol.h"

#ifdef Q_OS_LINUX
#include "platform/linux/cgroup_app_launcher.h"
#endif

std::unique_ptr<PlatformServices> PlatformServices::makeSystem() {
    auto services = std::make_unique<PlatformServices>();
    services->clock = makeSystemClock();
    services->processes = makeSystemProcessRunner(*services->clock);
    services->files = makeSystemFileSystem();
    services->environment = makeSystemEnvironment();
    services->interfaces = makeSystemNetworkInterfaces();
    services->protection = makeSystemDataProtection(*services->clock, services->environment->appDataDir());
    services->device = makeSystemDeviceInfo();
#ifdef Q_OS_LINUX
    // An empty value falls back to the helper protocol's default socket path; only Linux builds
    // get an excluded-app launcher.
    const QString socket = services->environment->variable(QStringLiteral("KORVANE_TUNNEL_HELPER_SOCKET"));
    services->excludedApps = std::make_unique<CgroupAppLauncher>(
        socket.isEmpty() ? QString(TunnelHelperProtocol::defaultSocketPath) : socket);
#endif
    return services;
}
