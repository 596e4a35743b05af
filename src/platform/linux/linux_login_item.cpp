/*
 * On Linux, starting at login is an XDG autostart entry for the program at programPath.
 */
#include "platform/common/xdg_autostart.h"

std::unique_ptr<LoginItem> makeSystemLoginItem(Environment& environment, FileSystem& files,
                                               const QString& programPath) {
    return std::make_unique<XdgAutostart>(environment, files, programPath);
}
