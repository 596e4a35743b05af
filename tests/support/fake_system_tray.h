#pragma once
// A tray that records what it shows and lets a test choose menu entries and click its messages.

#include "platform/system_tray.h"

class FakeSystemTray : public SystemTray {
public:
    bool available = true;
    bool shown = false;
    QIcon icon;
    QString toolTip;
    QList<TrayMenuEntry> menu;
    struct Message {
        QString title;
        QString body;
        bool hasPicture = false;
    };
    QList<Message> messages;

    bool isAvailable() const override { return available; }
    void show(const QIcon& newIcon, const QString& newToolTip, const QList<TrayMenuEntry>& newMenu) override {
        shown = true;
        icon = newIcon;
        toolTip = newToolTip;
        menu = newMenu;
    }
    void hide() override { shown = false; }
    bool isShown() const override { return shown; }
    void setChoiceHandler(ChoiceHandler handler) override { m_onChoice = std::move(handler); }
    void setActivationHandler(ActivationHandler handler) override { m_onActivation = std::move(handler); }
    bool showMessage(const QString& title, const QString& body, const QIcon& picture) override {
        if (!shown)
            return false;
        messages.append(Message{title, body, !picture.isNull()});
        return true;
    }
    void setMessageClickHandler(ActivationHandler handler) override { m_onMessageClick = std::move(handler); }

    /// The entry with this id, or an empty one.
    TrayMenuEntry entry(const QString& id) const {
        for (const TrayMenuEntry& item : menu)
            if (item.id == id)
                return item;
        return {};
    }
    /// The user picks a menu entry; only enabled entries can be picked.
    void choose(const QString& id) {
        if (entry(id).enabled && m_onChoice)
            m_onChoice(id);
    }
    void clickIcon() {
        if (m_onActivation)
            m_onActivation();
    }
    void clickMessage() {
        if (m_onMessageClick)
            m_onMessageClick();
    }

private:
    ChoiceHandler m_onChoice;
    ActivationHandler m_onActivation;
    ActivationHandler m_onMessageClick;
};
