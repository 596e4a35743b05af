#pragma once
// The tray icon while a user is signed in: its picture and tooltip follow the connection, and its menu offers
// Connect or Disconnect, the selected server (for reading), Show window and Quit. Without a tray nothing is shown.

#include "app/tray_icon.h"
#include "controller/connection/tap_effect.h"
#include "platform/system_tray.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class AccountController;
class ConnectionController;
class HomeController;
class PreferenceStore;
struct Server;

class TrayPresenter : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> showWindow;
        std::function<void()> quit;
    };

    static inline const QString toggleEntry = QStringLiteral("trayToggleConnection");
    static inline const QString serverEntry = QStringLiteral("trayServer");
    static inline const QString showEntry = QStringLiteral("trayShowWindow");
    static inline const QString quitEntry = QStringLiteral("trayQuit");

    TrayPresenter(SystemTray& tray, HomeController& home, const AccountController& account,
                  const PreferenceStore& preferences, Actions actions, QObject* parent = nullptr);

    /// What the connection looks like from outside: the held-up states (a switch, a rotation) count as connected.
    static TrayState stateOf(const ConnectionController& connection);
    /// The menu; its first entry does what a tap on the home page's button does (`effect`).
    static QList<TrayMenuEntry> menuFor(TrayState state, TapEffect effect, const std::optional<Server>& server);
    static QString toolTipFor(TrayState state);

    TrayState state() const { return m_state; }
    /// Shows, updates or hides the icon from the current state.
    void refresh();

private:
    static TrayMenuEntry toggleFor(TrayState state, TapEffect effect);
    void onChoice(const QString& entry);

    SystemTray& m_tray;
    QPointer<HomeController> m_home;
    const PreferenceStore& m_preferences;
    Actions m_actions;
    TrayState m_state = TrayState::disconnected;
};
