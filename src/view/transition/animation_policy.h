#pragma once
// One switch for every decorative animation (page transitions, snack bar slides, spinners). Tests and the
// screenshot tool turn it off so that every change is complete the moment it is asked for.

namespace Animations {
bool enabled();
void setEnabled(bool enabled);
} // namespace Animations
