// Stands in for a second start of the program: the host's first step, then the exit code the host would end
// with (0), or 1 where the host would go on starting.

#include "platform/windows/single_instance.h"

int main() {
    wincore::SingleInstanceGuard guard;
    if (!guard.anotherInstanceRunning())
        return 1;
    wincore::bringExistingWindowToFront();
    guard.release();
    return 0;
}
