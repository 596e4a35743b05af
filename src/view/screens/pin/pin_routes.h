#pragma once
// The pages of this folder and the typed helpers that build them. Adding a page here is a local change: build it
// in a helper below and add it to the table in registerPinRoutes().

#include <QString>

#include <optional>

class Navigator;
class QWidget;

/// Gate: the PIN asked before the main screen (after start or sign-in). Lock: laid over the window when it
/// comes back from the background; unlocking uncovers what was beneath.
enum class PinLockMode { gate, lock };

void registerPinRoutes();

namespace PinRoutes {
QWidget* pinLock(PinLockMode mode);
/// The registration chain: the app PIN, then the duress PIN, each handing on the recovery phrase.
QWidget* pinSetup(std::optional<QString> recoveryPhrase);
QWidget* duressPinSetup(std::optional<QString> recoveryPhrase);
/// Where the registration chain goes once the duress PIN is set.
void continueAfterDuressPinSetup(Navigator& navigator, const std::optional<QString>& recoveryPhrase);
QWidget* changePinSelection();
QWidget* changePin();
QWidget* changeDuressPin();
} // namespace PinRoutes
