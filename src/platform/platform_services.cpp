#include "platform/platform_services.h"

std::unique_ptr<PlatformServices> PlatformServices::makeSystem() {
    auto services = std::make_unique<PlatformServices>();
    services->clock = makeSystemClock();
    services->processes = makeSystemProcessRunner(*services->clock);
    services->files = makeSystemFileSystem();
    services->environment = makeSystemEnvironment();
    services->interfaces = makeSystemNetworkInterfaces();
    services->protection = makeSystemDataProtection(*services->clock, services->environment->appDataDir());
    services->device = makeSystemDeviceInfo();
    return services;
}
