#pragma once
// Keeps the app lock from covering the registration's last pages ("skip_pin_check"): the user is in the middle
// of copying a phrase or scanning a code with another app, which takes the window to the background.

class PreferenceStore;

class AppLockPause {
public:
    explicit AppLockPause(PreferenceStore& preferences) : m_preferences(preferences) {}
    void begin();
    void end();

private:
    PreferenceStore& m_preferences;
};
