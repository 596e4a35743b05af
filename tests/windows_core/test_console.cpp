/*
 * Checks wincore::attachConsole against fake system calls. Each row sets what the fakes answer,
 * then compares both the returned outcome and the order of calls logged in the shared fake record.
 */
#include "harness.h"

#include "platform/windows/console.h"

#include <string>

using wincore::ConsoleOutcome;

namespace {

// What the fake system calls answer, and what was asked of them.
struct FakeConsole {
    bool parentHasConsole = false;
    bool debuggerAttached = false;
    bool allocationWorks = true;
    std::string calls;
};

FakeConsole fake;

BOOL WINAPI fakeAttach(DWORD processId) {
    // Any process id other than the parent request is logged differently, so a wrong argument
    // shows up in the call log.
    fake.calls += processId == ATTACH_PARENT_PROCESS ? "attach-parent " : "attach-other ";
    return fake.parentHasConsole;
}

// Leaves no trace in the call log, so the expected strings never show whether the debugger was
// asked.
BOOL WINAPI fakeDebugger() {
    return fake.debuggerAttached;
}

BOOL WINAPI fakeAlloc() {
    fake.calls += "alloc ";
    return fake.allocationWorks;
}

void fakeRedirect() {
    fake.calls += "redirect ";
}

} // namespace

TEST_CASE("console", parentConsoleFirstNewOneOnlyUnderADebugger) {
    // The first row has a debugger as well, yet expects no allocation: a parent console that
    // attaches ends the search before allocation.
    const struct {
        const char* label;
        FakeConsole given;
        ConsoleOutcome outcome;
        const char* calls;
    } rows[] = {
        {"started from a command prompt", {true, true, true, {}}, ConsoleOutcome::AttachedToParent, "attach-parent "},
        {"started from the desktop", {false, false, true, {}}, ConsoleOutcome::None, "attach-parent "},
        {"under a debugger", {false, true, true, {}}, ConsoleOutcome::Allocated, "attach-parent alloc redirect "},
        {"allocation refused", {false, true, false, {}}, ConsoleOutcome::None, "attach-parent alloc "},
    };
    const wincore::ConsoleCalls calls{&fakeAttach, &fakeDebugger, &fakeAlloc, &fakeRedirect};
    for (const auto& row : rows) {
        harness::Row scope(row.label);
        // Replaces the whole fake, so each row starts with an empty call log.
        fake = row.given;
        CHECK(wincore::attachConsole(calls) == row.outcome);
        CHECK_EQ(fake.calls, std::string(row.calls));
    }
}
