#include "platform/process_identity.h"

// The web engine's sandbox works for an elevated Windows user; only a Linux root needs it switched off.
bool runningAsRoot() {
    return false;
}
