#pragma once
// Console output for a GUI program: the parent's console when started from a command prompt, a new one when
// a debugger is attached.

#include <windows.h>

namespace wincore {

enum class ConsoleOutcome {
    AttachedToParent,
    Allocated, ///< a new console; the caller resynchronises any output streams it keeps
    None,
};

/// The system calls used, replaceable to check the order of decisions.
struct ConsoleCalls {
    BOOL(WINAPI* attachConsole)(DWORD processId);
    BOOL(WINAPI* isDebuggerPresent)();
    BOOL(WINAPI* allocConsole)();
    void (*redirectStandardStreams)();
};

ConsoleOutcome attachConsole(const ConsoleCalls& calls);
ConsoleOutcome attachConsole();

/// Reopens standard output and standard error onto the console; an error stream that cannot be reopened
/// follows standard output instead.
void redirectStandardStreamsToConsole();

} // namespace wincore
