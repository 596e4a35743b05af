// SystemTray over QSystemTrayIcon; the menu is rebuilt from the entries on every change.
#include "platform/system_tray.h"

#include "core/dependency_registry.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace {

// Owns the tray icon and its menu. The handlers are stored functions, and each call is skipped
// while its handler is unset.
class QtSystemTray : public SystemTray {
public:
    QtSystemTray() {
        QObject::connect(&m_icon, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
            // The context menu opens by itself; a plain or double click asks for the window.
            if ((reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) && m_onActivation)
                m_onActivation();
        });
        QObject::connect(&m_icon, &QSystemTrayIcon::messageClicked, [this] {
            if (m_onMessageClick)
                m_onMessageClick();
        });
        // setContextMenu does not take ownership of the menu; m_menu stays a member of this
        // object.
        m_icon.setContextMenu(&m_menu);
    }

    bool isAvailable() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }

    void show(const QIcon& icon, const QString& toolTip, const QList<TrayMenuEntry>& menu) override {
        // The icon and tooltip are updated on every call; only the menu is compared.
        m_icon.setIcon(icon);
        m_icon.setToolTip(toolTip);
        // The menu is rebuilt only when the entry list differs from the last one, so repeated
        // calls with the same entries keep the existing actions.
        if (menu != m_entries) {
            m_entries = menu;
            // clear deletes the old actions the menu owns, and their triggered connections go with
            // them.
            m_menu.clear();
            for (const TrayMenuEntry& entry : menu) {
                QAction* action = m_menu.addAction(entry.text);
                action->setEnabled(entry.enabled);
                action->setObjectName(entry.id);
                // The id is copied into the lambda, so the handler does not depend on the menu
                // list staying alive.
                const QString id = entry.id;
                QObject::connect(action, &QAction::triggered, [this, id] {
                    if (m_onChoice)
                        m_onChoice(id);
                });
                if (entry.separatorAfter)
                    m_menu.addSeparator();
            }
        }
        m_icon.show();
    }

    void hide() override { m_icon.hide(); }
    bool isShown() const override { return m_icon.isVisible(); }
    void setChoiceHandler(ChoiceHandler handler) override { m_onChoice = std::move(handler); }
    void setActivationHandler(ActivationHandler handler) override { m_onActivation = std::move(handler); }
    void setMessageClickHandler(ActivationHandler handler) override { m_onMessageClick = std::move(handler); }

    // While the icon is hidden, nothing is shown and false is returned, so the caller can tell the
    // message did not appear.
    bool showMessage(const QString& title, const QString& body, const QIcon& picture) override {
        if (!m_icon.isVisible())
            return false;
        m_icon.showMessage(title, body, picture);
        return true;
    }

private:
    QSystemTrayIcon m_icon;
    QMenu m_menu;
    QList<TrayMenuEntry> m_entries;
    ChoiceHandler m_onChoice;
    ActivationHandler m_onActivation;
    ActivationHandler m_onMessageClick;
};

} // namespace

std::unique_ptr<SystemTray> makeSystemTray() {
    return std::make_unique<QtSystemTray>();
}

// Outside a registry, one detached tray is made on first use and then reused. Inside a registry,
// the registry's tray is returned, or a new one is stored there once.
SystemTray& SystemTray::current() {
    DependencyRegistry* registry = DependencyRegistry::current();
    if (!registry) {
        // Kept for the process's life: a tray icon must not outlive the application object's destruction order.
        static auto* detached = new QtSystemTray;
        return *detached;
    }
    if (SystemTray* tray = registry->find<SystemTray>())
        return *tray;
    return registry->put<SystemTray>(makeSystemTray(), true);
}
