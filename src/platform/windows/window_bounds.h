#pragma once
// A maximised window fills its monitor's work area, so it never covers the taskbar.

#include <windows.h>

namespace wincore {

struct MaximisedBounds {
    POINT position; ///< relative to the monitor's top-left corner, as min/max info expects
    POINT size;
};

MaximisedBounds maximisedBoundsFor(const RECT& monitor, const RECT& workArea);

/// Fills the maximised position, the maximised size and the largest tracking size from the work area of the
/// monitor the window is on. False (info untouched) when the monitor cannot be read.
bool applyMaximisedBounds(HWND window, MINMAXINFO& info);

} // namespace wincore
