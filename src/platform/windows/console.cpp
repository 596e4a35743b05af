/*
 * Chooses where console output goes: the parent's console first, and only when that fails and a
 * debugger is attached, a newly allocated console whose standard streams are then reopened onto
 * it.
 */
#include "platform/windows/console.h"

#include <cstdio>
#include <io.h>
#include <iostream>

namespace wincore {

ConsoleOutcome attachConsole(const ConsoleCalls& calls) {
    if (calls.attachConsole(ATTACH_PARENT_PROCESS))
        return ConsoleOutcome::AttachedToParent;
    if (!calls.isDebuggerPresent() || !calls.allocConsole())
        return ConsoleOutcome::None;
    calls.redirectStandardStreams();
    return ConsoleOutcome::Allocated;
}

ConsoleOutcome attachConsole() {
    return attachConsole(
        ConsoleCalls{&AttachConsole, &IsDebuggerPresent, &AllocConsole, &redirectStandardStreamsToConsole});
}

void redirectStandardStreamsToConsole() {
    FILE* reopened = nullptr;
    freopen_s(&reopened, "CONOUT$", "w", stdout);
    if (freopen_s(&reopened, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), _fileno(stderr));
    // Resynchronises the C++ streams with the reopened C streams.
    std::ios::sync_with_stdio();
}

} // namespace wincore
