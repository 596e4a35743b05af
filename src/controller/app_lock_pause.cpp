#include "controller/app_lock_pause.h"

#include "controller/pref_keys.h"
#include "controller/preference_store.h"

void AppLockPause::begin() {
    m_preferences.write(PrefKey::skipPinCheck, true);
}

void AppLockPause::end() {
    m_preferences.write(PrefKey::skipPinCheck, false);
}
