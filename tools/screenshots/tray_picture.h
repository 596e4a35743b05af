#pragma once
// The tray for the screenshots: the offscreen platform has none, so this one keeps what the client shows in it
// (icon, menu) and draws that as the desktop would, beside the menu opened from it.

#include "platform/system_tray.h"

#include <QPixmap>

class PictureTray : public SystemTray {
public:
    bool isAvailable() const override { return true; }
    void show(const QIcon& icon, const QString& toolTip, const QList<TrayMenuEntry>& menu) override;
    void hide() override { m_shown = false; }
    bool isShown() const override { return m_shown; }
    void setChoiceHandler(ChoiceHandler) override {}
    void setActivationHandler(ActivationHandler) override {}
    /// The pictures show the icon and its menu, not messages.
    bool showMessage(const QString&, const QString&, const QIcon&) override { return m_shown; }
    void setMessageClickHandler(ActivationHandler) override {}

    /// The icon on a strip of panel with its menu open under it.
    QPixmap picture() const;

private:
    bool m_shown = false;
    QIcon m_icon;
    QString m_toolTip;
    QList<TrayMenuEntry> m_menu;
};
