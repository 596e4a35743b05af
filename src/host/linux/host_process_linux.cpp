// The Linux process around the client: how it talks to an X server, and undoing that for the programs it starts.
#include "host_platform.h"

#include <QtGlobal>

namespace {

// Qt's X11 backing store shares its image with the server and asks the server for a reply before it paints again
// where the last frame went: the running time, redrawn each second while connected, then costs three wake-ups a
// second instead of one. The client's steady repaints are small and go through the socket at once; a whole-window
// animation costs more that way, two to two and a half times the CPU for its quarter of a second
// (bench_x11_repaint).
const char* const sharedImageSwitch = "QT_XCB_NO_MITSHM";
bool sharedImageSwitchIsOurs = false;

} // namespace

void prepareHostProcess() {
    // A user's own choice stands.
    if (!qEnvironmentVariableIsSet(sharedImageSwitch))
        sharedImageSwitchIsOurs = qputenv(sharedImageSwitch, "1");
}

void displayConnected() {
    // Read once, by the connection just made: the programs the client starts get the user's environment back.
    if (sharedImageSwitchIsOurs)
        qunsetenv(sharedImageSwitch);
    sharedImageSwitchIsOurs = false;
}

void decorateMainWindow(MainWindow&) {}
