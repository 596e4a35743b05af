/*
 * Keeps whatever the client last passed to show and draws it on demand: picture builds a real
 * QMenu from the stored entries, grabs it as a pixmap, then paints a panel strip with the tooltip
 * text on the left and the icon on the right, with the grabbed menu below it against the right
 * edge. picture reads the stored icon, tooltip and entries without checking m_shown.
 */
#include "tray_picture.h"

#include "view/theme/theme_controller.h"

#include <QMenu>
#include <QPainter>

void PictureTray::show(const QIcon& icon, const QString& toolTip, const QList<TrayMenuEntry>& menu) {
    m_shown = true;
    m_icon = icon;
    m_toolTip = toolTip;
    m_menu = menu;
}

QPixmap PictureTray::picture() const {
    QMenu menu;
    for (const TrayMenuEntry& entry : m_menu) {
        menu.addAction(entry.text)->setEnabled(entry.enabled);
        if (entry.separatorAfter)
            menu.addSeparator();
    }
    // Polishing and resizing first makes the grab take the styled menu at the size its entries
    // need.
    menu.ensurePolished();
    menu.adjustSize();
    const QPixmap opened = menu.grab();

    const Theme& theme = ThemeController::current();
    constexpr int panel = 40;
    constexpr int margin = 16;
    // A 200×150 menu gives a width of max(232, 480) = 480 and a height of 40 + 150 + 32 = 222.
    QPixmap picture(qMax(opened.width() + 2 * margin, 480), panel + opened.height() + 2 * margin);
    picture.fill(theme.mainBackground);
    QPainter painter(&picture);
    painter.fillRect(QRect(0, 0, picture.width(), panel), theme.sidebar);
    const int iconLeft = picture.width() - margin - 24;
    // The 24-pixel icon is centred in the 40-pixel strip: (40 − 24) / 2 = 8 from the top.
    painter.drawPixmap(iconLeft, (panel - 24) / 2, m_icon.pixmap(24, 24));
    painter.setPen(theme.text);
    painter.drawText(QRect(margin, 0, iconLeft - 2 * margin, panel), Qt::AlignVCenter | Qt::AlignLeft, m_toolTip);
    painter.drawPixmap(picture.width() - margin - opened.width(), panel + margin / 2, opened);
    return picture;
}
