/*
 * Keeps the desktop-side settings. The tray switch is stored in preferences and counts only when a
 * tray exists. Start-at-login is read and written straight through the LoginItem. Notification
 * availability is held in memory and sent out by a signal only when it actually changes.
 */
#include "controller/desktop_integration.h"

#include "core/log.h"
#include "platform/login_item.h"
#include "storage/pref_keys.h"
#include "storage/preference_store.h"

DesktopIntegration::DesktopIntegration(PreferenceStore& preferences, LoginItem& loginItem, bool trayAvailable,
                                       QObject* parent)
    : QObject(parent), m_preferences(preferences), m_loginItem(loginItem), m_trayAvailable(trayAvailable) {}

bool DesktopIntegration::keepRunningInTray() const {
    // With no tray this is false whatever was stored, and a key that was never written also reads
    // as false.
    return m_trayAvailable && m_preferences.readBool(PrefKey::keepRunningInTray, false);
}

void DesktopIntegration::setKeepRunningInTray(bool on) {
    m_preferences.write(PrefKey::keepRunningInTray, on);
}

bool DesktopIntegration::startsAtLogin() const {
    return m_loginItem.isEnabled();
}

// On failure nothing is retried: the event is logged with which direction failed, and the caller
// gets false.
bool DesktopIntegration::setStartAtLogin(bool on) {
    if (m_loginItem.setEnabled(on))
        return true;
    logEvent("Desktop", on ? QStringLiteral("The login entry could not be written")
                           : QStringLiteral("The login entry could not be removed"));
    return false;
}

void DesktopIntegration::setNotificationsAvailable(bool available) {
    // A repeated report of the same value emits nothing, so listeners hear only real changes.
    if (available == m_notificationsAvailable)
        return;
    m_notificationsAvailable = available;
    emit notificationsAvailableChanged(available);
}
