#include "controller/login_start.h"

#include "storage/pref_keys.h"
#include "storage/preference_store.h"

bool waitsInTrayAtLogin(const PreferenceStore& preferences, bool startedAtLogin, bool trayAvailable) {
    if (!startedAtLogin || !trayAvailable)
        return false;
    // Signed in, so that the tray shows its icon; auto-connect on and the last server kept, so that the connection's
    // restore connects on its own. Without consent the connect would ask in a dialog, which needs the window.
    const bool signedIn = !preferences.textValue(PrefKey::bearerToken).value_or(QString()).isEmpty();
    const bool connectsOnItsOwn = preferences.readBool(PrefKey::autoConnect) &&
                                  preferences.readBool(PrefKey::saveLastServer, true) &&
                                  !preferences.textValue(PrefKey::selectedServer).value_or(QString()).isEmpty();
    const bool consented = preferences.boolValue(PrefKey::vpnDataConsentGiven) == true;
    // A PIN does not hold this back: it guards the window, not the tunnel. The window, when asked for, opens on the
    // PIN screen, exactly as an ordinary start with auto-connect connects behind the PIN screen.
    return signedIn && connectsOnItsOwn && consented && preferences.readBool(PrefKey::killSwitch);
}
