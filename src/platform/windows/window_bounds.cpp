/*
 * Works out the maximised position and size from the monitor and work area rectangles and writes
 * them into MINMAXINFO.
 */
#include "platform/windows/window_bounds.h"

namespace wincore {

// Monitor (1920,0)-(3840,1080) with work area (1920,0)-(3840,1040) gives position (0,0) and size
// 1920×1040.
MaximisedBounds maximisedBoundsFor(const RECT& monitor, const RECT& workArea) {
    return MaximisedBounds{
        POINT{workArea.left - monitor.left, workArea.top - monitor.top},
        POINT{workArea.right - workArea.left, workArea.bottom - workArea.top},
    };
}

bool applyMaximisedBounds(HWND window, MINMAXINFO& info) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
        return false;
    const MaximisedBounds bounds = maximisedBoundsFor(monitor.rcMonitor, monitor.rcWork);
    info.ptMaxPosition = bounds.position;
    info.ptMaxSize = bounds.size;
    // With the tracking size equal to the work area, the window cannot be dragged larger than it.
    info.ptMaxTrackSize = bounds.size;
    return true;
}

} // namespace wincore
