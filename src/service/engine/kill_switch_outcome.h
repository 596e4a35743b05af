#pragma once
// What a change of the user's kill switch came to: in force (or due at the next connect), or refused, and then
// whether the block is in force all the same, so the settings can show the truth.

struct KillSwitchOutcome {
    bool applied = true;
    /// The block as it stands after a refused change (a helper that could not save the state keeps it armed).
    bool armed = false;
};
