/*
 * Ends a process at once with SIGKILL, which it cannot catch; returns true only when the signal
 * was sent.
 */
#include "platform/process_kill.h"

#include <csignal>
#include <sys/types.h>

bool killProcess(qint64 pid) {
    return ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}
