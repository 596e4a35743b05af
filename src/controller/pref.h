#pragma once
// Start-up's entry to the stores: the box store opened in the user's documents folder.

#include "controller/box_store.h"

#include <memory>

class Environment;

class Pref {
public:
    /// The open box "data", or nothing when it cannot be opened even after a stale lock was removed.
    static std::unique_ptr<BoxStore> initializeBoxStore(const Environment& environment);
};
