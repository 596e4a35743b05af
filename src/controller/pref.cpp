/*
 * Opens the box store in the user's documents folder, giving null when initialization fails.
 */
#include "controller/pref.h"

#include "platform/environment.h"

std::unique_ptr<BoxStore> Pref::initializeBoxStore(const Environment& environment) {
    auto box = std::make_unique<BoxStore>(environment.documentsDir());
    if (!box->initialize())
        return nullptr;
    return box;
}
