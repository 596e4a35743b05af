/*
 * Root here means the effective user id, the one the kernel checks for privileges.
 */
#include "platform/process_identity.h"

#include <unistd.h>

bool runningAsRoot() {
    return geteuid() == 0;
}
