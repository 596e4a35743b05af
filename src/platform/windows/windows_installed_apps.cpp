#include "platform/installed_apps.h"

// Windows has no way yet to keep one program's traffic out of the tunnel, so nothing is offered.
std::unique_ptr<InstalledApps> makeSystemInstalledApps(Environment&, FileSystem&) {
    return nullptr;
}
