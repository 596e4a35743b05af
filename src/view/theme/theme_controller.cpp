/*
 * Holds the dark-mode choice, writes it to the preference store and hands out the two looks, each
 * built once on first use.
 */
#include "view/theme/theme_controller.h"

#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "core/dependency_registry.h"

ThemeController::ThemeController(PreferenceStore& preferences, QObject* parent)
    : QObject(parent), m_preferences(preferences) {}

void ThemeController::onInit() {
    const bool stored = m_preferences.readBool(PrefKey::darkMode, false);
    // Emits only when the stored value differs from the one held, so listeners hear nothing if
    // they already match.
    if (stored != m_darkMode) {
        m_darkMode = stored;
        emit darkModeChanged(m_darkMode);
    }
}

void ThemeController::setDarkMode(bool value) {
    // The write comes before the comparison, so the store is written even when the value is
    // unchanged.
    m_preferences.write(PrefKey::darkMode, value);
    if (value == m_darkMode)
        return;
    m_darkMode = value;
    emit darkModeChanged(m_darkMode);
}

const Theme& ThemeController::lightTheme() {
    static const Theme theme = Theme::makeLight();
    return theme;
}

const Theme& ThemeController::darkTheme() {
    static const Theme theme = Theme::makeDark();
    return theme;
}

const Theme& ThemeController::current() {
    // With no controller in the registry, the light look is returned.
    ThemeController* controller = findInRegistry<ThemeController>();
    return controller ? controller->theme() : lightTheme();
}
