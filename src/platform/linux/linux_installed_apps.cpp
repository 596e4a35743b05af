/*
 * On Linux the installed programs come from the XDG desktop entries.
 */
#include "platform/common/xdg_desktop_apps.h"

std::unique_ptr<InstalledApps> makeSystemInstalledApps(Environment& environment, FileSystem& files) {
    return std::make_unique<XdgDesktopApps>(environment, files);
}
