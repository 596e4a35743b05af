/*
 * Holds the rotation interval shown as selected, reading the stored minutes once at construction
 * and writing each selection straight back.
 */
#include "controller/rotation_interval.h"

#include "storage/pref_keys.h"
#include "storage/preference_store.h"

#include <algorithm>

RotationInterval::RotationInterval(PreferenceStore& preferences) : m_preferences(preferences) {
    const std::optional<qint64> stored = preferences.intValue(PrefKey::rotatingVpnInterval);
    // E.g. a stored 7 leaves 10 shown.
    if (stored && std::find(choices.begin(), choices.end(), *stored) != choices.end())
        m_selected = static_cast<int>(*stored);
}

void RotationInterval::select(int minutes) {
    m_selected = minutes;
    m_preferences.write(PrefKey::rotatingVpnInterval, minutes);
}
