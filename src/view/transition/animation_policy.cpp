/*
 * Keeps the process-wide animation switch, on until setEnabled(false) is called.
 */
#include "view/transition/animation_policy.h"

namespace {
bool g_enabled = true;
}

bool Animations::enabled() {
    return g_enabled;
}

void Animations::setEnabled(bool enabled) {
    g_enabled = enabled;
}
