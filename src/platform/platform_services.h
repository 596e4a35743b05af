#pragma once
// The seams of one client process, built once at start-up (or by a test) and shared by reference.

#include "platform/data_protection.h"
#include "platform/device_info.h"
#include "platform/environment.h"
#include "platform/excluded_app_launcher.h"
#include "platform/file_system.h"
#include "platform/network_interfaces.h"
#include "platform/process_runner.h"
#include "core/clock.h"

#include <memory>

struct PlatformServices {
    std::unique_ptr<Clock> clock;
    std::unique_ptr<ProcessRunner> processes;
    std::unique_ptr<FileSystem> files;
    std::unique_ptr<Environment> environment;
    std::unique_ptr<NetworkInterfaces> interfaces;
    std::unique_ptr<DataProtection> protection;
    std::unique_ptr<DeviceInfo> device;
    /// Starts programs outside the tunnel; null where the OS offers no way to (Windows).
    std::unique_ptr<ExcludedAppLauncher> excludedApps;

    /// The real implementations for the OS the client runs on.
    static std::unique_ptr<PlatformServices> makeSystem();
};
