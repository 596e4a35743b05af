#pragma once
// The pages of this folder and the typed helpers that build them. Adding a page here is a local change: build it
// in a helper below and add it to the table in registerPinRoutes().

class QWidget;

/// Gate: the PIN asked before the main screen (after start or sign-in). Lock: laid over the window when it
/// comes back from the background; unlocking uncovers what was beneath.
enum class PinLockMode { gate, lock };

void registerPinRoutes();

namespace PinRoutes {
QWidget* pinLock(PinLockMode mode);
} // namespace PinRoutes
