#include "harness.h"
#include "win_test_support.h"

#include "platform/windows/single_instance.h"

#include <string>

using wincore::ExistingWindow;

namespace {

// Waits for the process while handling this thread's messages: restoring a window of this process from
// another one is a message that this thread must answer.
bool waitPumpingMessages(HANDLE process, DWORD limitMs) {
    const ULONGLONG deadline = GetTickCount64() + limitMs;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return false;
        const DWORD woken =
            MsgWaitForMultipleObjects(1, &process, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0)
            return true;
        testing::pumpMessages();
    }
}

// Starts the probe, a separate program that runs the host's start-up check, and returns its exit code.
DWORD runSecondStart() {
    std::wstring commandLine = L"\"" + testing::executableFolder() + L"second_instance_probe.exe\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        harness::fail(__FILE__, __LINE__, "cannot start second_instance_probe.exe");
    const bool ended = waitPumpingMessages(process.hProcess, 20000);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (!ended)
        harness::fail(__FILE__, __LINE__, "second_instance_probe.exe did not end");
    testing::pumpMessages();
    return exitCode;
}

} // namespace

TEST_CASE("single_instance", secondMutexReportsTheFirst) {
    {
        wincore::SingleInstanceGuard first;
        CHECK(!first.anotherInstanceRunning());
        wincore::SingleInstanceGuard second;
        CHECK(second.anotherInstanceRunning());
    }
    // Once every handle is closed the name is free again.
    wincore::SingleInstanceGuard later;
    CHECK(!later.anotherInstanceRunning());
}

TEST_CASE("single_instance", secondStartBringsTheVisibleWindowForward) {
    const struct {
        const char* label;
        int showCommand;
    } rows[] = {{"minimised", SW_SHOWMINNOACTIVE}, {"behind another window", SW_SHOWNOACTIVATE}};
    wincore::SingleInstanceGuard running;
    for (const auto& row : rows) {
        harness::Row scope(row.label);
        testing::TestWindow mainWindow(wincore::mainWindowTitle);
        testing::TestWindow otherWindow(L"Another program");
        ShowWindow(otherWindow.handle(), SW_SHOW);
        SetForegroundWindow(otherWindow.handle());
        ShowWindow(mainWindow.handle(), row.showCommand);
        testing::pumpMessages();
        CHECK(GetForegroundWindow() == otherWindow.handle());

        CHECK_EQ(runSecondStart(), DWORD{0});
        CHECK(!IsIconic(mainWindow.handle()));
        CHECK(IsWindowVisible(mainWindow.handle()));
        CHECK(GetForegroundWindow() == mainWindow.handle());
    }
}

TEST_CASE("single_instance", hiddenWindowStaysHidden) {
    wincore::SingleInstanceGuard running;
    testing::TestWindow mainWindow(wincore::mainWindowTitle);
    testing::TestWindow otherWindow(L"Another program");
    ShowWindow(otherWindow.handle(), SW_SHOW);
    SetForegroundWindow(otherWindow.handle());
    testing::pumpMessages();

    CHECK_EQ(wincore::bringExistingWindowToFront(), ExistingWindow::Hidden);
    CHECK_EQ(runSecondStart(), DWORD{0});
    CHECK(!IsWindowVisible(mainWindow.handle()));
    CHECK(GetForegroundWindow() == otherWindow.handle());
}

TEST_CASE("single_instance", noWindowNoMutexMeansFirstStart) {
    CHECK_EQ(wincore::bringExistingWindowToFront(), ExistingWindow::NotFound);
    // Without a running copy the probe goes on with its start, which it reports as exit code 1.
    CHECK_EQ(runSecondStart(), DWORD{1});
}
