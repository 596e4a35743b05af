/*
 * Checks the maximised-window arithmetic: the position is the work area's offset from its
 * monitor's top-left corner, and the size is the work area's width and height. It then checks that
 * applyMaximisedBounds fills MINMAXINFO from the window's monitor.
 */
#include "harness.h"
#include "win_test_support.h"

#include "platform/windows/window_bounds.h"

TEST_CASE("window_bounds", maximisedWindowFillsTheWorkArea) {
    // For the monitor left of the primary, work (-1280,240)-(0,1224) on monitor (-1280,200) gives
    // position (0,40) and size 1280 by 984; the position is relative to the monitor, so negative
    // screen coordinates never appear.
    const struct {
        const char* label;
        RECT monitor;
        RECT work;
        POINT position;
        POINT size;
    } rows[] = {
        {"taskbar at the bottom", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, {0, 0}, {1920, 1040}},
        {"taskbar at the top", {0, 0, 1920, 1080}, {0, 48, 1920, 1080}, {0, 48}, {1920, 1032}},
        {"taskbar on the left", {0, 0, 2560, 1440}, {62, 0, 2560, 1440}, {62, 0}, {2498, 1440}},
        {"second monitor right of the first", {1920, 0, 3840, 1080}, {1920, 0, 3840, 1040}, {0, 0}, {1920, 1040}},
        {"monitor left of the primary", {-1280, 200, 0, 1224}, {-1280, 240, 0, 1224}, {0, 40}, {1280, 984}},
    };
    for (const auto& row : rows) {
        harness::Row scope(row.label);
        const auto bounds = wincore::maximisedBoundsFor(row.monitor, row.work);
        CHECK_EQ(bounds.position.x, row.position.x);
        CHECK_EQ(bounds.position.y, row.position.y);
        CHECK_EQ(bounds.size.x, row.size.x);
        CHECK_EQ(bounds.size.y, row.size.y);
    }
}

TEST_CASE("window_bounds", minMaxInfoComesFromTheWindowsMonitor) {
    testing::TestWindow window(L"Bounds test");
    RECT primaryWork{};
    // The test window is created at (10,10), so the primary work area is the one expected.
    CHECK(SystemParametersInfoW(SPI_GETWORKAREA, 0, &primaryWork, 0));

    MINMAXINFO info{};
    CHECK(wincore::applyMaximisedBounds(window.handle(), info));
    CHECK_EQ(info.ptMaxSize.x, primaryWork.right - primaryWork.left);
    CHECK_EQ(info.ptMaxSize.y, primaryWork.bottom - primaryWork.top);
    // Track size equals the maximised size, so resizing by dragging cannot exceed the work area.
    CHECK_EQ(info.ptMaxTrackSize.x, info.ptMaxSize.x);
    CHECK_EQ(info.ptMaxTrackSize.y, info.ptMaxSize.y);
}
