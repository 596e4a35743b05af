#pragma once
// The system's tray (the notification area on Windows, a StatusNotifierItem on Linux desktops): one icon with a
// tooltip and a menu, and the messages shown on it. Menu entries are plain data so that tests record them; the
// chosen entry comes back by id.

#include <QIcon>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

struct TrayMenuEntry {
    QString id;
    QString text;
    bool enabled = true;
    /// A line under the entry.
    bool separatorAfter = false;

    bool operator==(const TrayMenuEntry&) const = default;
};

class SystemTray {
public:
    using ChoiceHandler = std::function<void(const QString& entryId)>;
    using ActivationHandler = std::function<void()>;

    virtual ~SystemTray() = default;
    /// False where the desktop has no tray; nothing is shown then.
    virtual bool isAvailable() const = 0;
    /// Shows the icon, or updates the one shown.
    virtual void show(const QIcon& icon, const QString& toolTip, const QList<TrayMenuEntry>& menu) = 0;
    virtual void hide() = 0;
    virtual bool isShown() const = 0;
    /// A menu entry was chosen.
    virtual void setChoiceHandler(ChoiceHandler handler) = 0;
    /// The icon itself was clicked (where the desktop reports that).
    virtual void setActivationHandler(ActivationHandler handler) = 0;
    /// Shows a message on the icon (a toast in the notification area on Windows); each replaces the one before.
    /// False when the icon is not shown, since a message needs it.
    virtual bool showMessage(const QString& title, const QString& body, const QIcon& picture) = 0;
    /// The last message shown was clicked.
    virtual void setMessageClickHandler(ActivationHandler handler) = 0;

    /// The tray registered in the current registry; the system's one when none is.
    static SystemTray& current();
};

/// Qt's tray icon for the OS the client runs on.
std::unique_ptr<SystemTray> makeSystemTray();
