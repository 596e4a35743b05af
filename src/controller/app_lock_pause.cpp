/*
 * begin sets the stored skip-PIN flag and end clears it, without counting nested calls.
 */
#include "controller/app_lock_pause.h"

#include "storage/pref_keys.h"
#include "storage/preference_store.h"

void AppLockPause::begin() {
    m_preferences.write(PrefKey::skipPinCheck, true);
}

void AppLockPause::end() {
    m_preferences.write(PrefKey::skipPinCheck, false);
}
