#pragma once
// The client's place on the desktop beside its window: whether closing the window keeps it running in the tray,
// whether it starts at login, and whether the system can show its notifications. The settings page shows and
// changes these; the main window asks it what a close does.

#include <QObject>

class LoginItem;
class PreferenceStore;

class DesktopIntegration : public QObject {
    Q_OBJECT
public:
    /// `trayAvailable`: the desktop has a tray (known once at start; without one nothing here offers it).
    DesktopIntegration(PreferenceStore& preferences, LoginItem& loginItem, bool trayAvailable,
                       QObject* parent = nullptr);

    bool trayAvailable() const { return m_trayAvailable; }
    /// Closing the window hides it to the tray: the switch is on and a tray exists.
    bool keepRunningInTray() const;
    void setKeepRunningInTray(bool on);

    bool startsAtLogin() const;
    /// False when the login entry could not be written or removed; the switch then shows what is there.
    bool setStartAtLogin(bool on);

    /// Nothing known yet counts as available; the notifier reports once it has tried.
    bool notificationsAvailable() const { return m_notificationsAvailable; }
    void setNotificationsAvailable(bool available);

signals:
    void notificationsAvailableChanged(bool available);

private:
    PreferenceStore& m_preferences;
    LoginItem& m_loginItem;
    bool m_trayAvailable;
    bool m_notificationsAvailable = true;
};
