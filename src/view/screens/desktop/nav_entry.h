#pragma once
// One sidebar entry: the item's icon (filled and in the accent colour when selected, outlined in grey
// otherwise), its label beside it when the sidebar is wide, and an accent tint behind the selected entry that
// fades in and out over 150 ms. The "Notifications" entry carries the unread badge on its icon. Enter opens the
// page as Space does; a screen reader meets the entries as page tabs, the current page's entry selected.

#include "view/screens/desktop/main_page.h"

#include <QAbstractButton>

class QLabel;
class QVariantAnimation;

class NavEntry : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int tintMs = 150;
    static constexpr int iconSize = 24;

    NavEntry(NavigationItem item, QWidget* parent = nullptr);

    const NavigationItem& item() const { return m_item; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setWide(bool wide);
    void setDark(bool dark);
    /// Hidden at 0, the count below 100, "99+" from 100.
    void setBadgeCount(int count);
    static QString badgeText(int count);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect iconRect() const;
    void placeBadge();

    NavigationItem m_item;
    bool m_selected = false;
    bool m_wide = true;
    bool m_dark = false;
    qreal m_tint = 0; // 0 = no tint, 1 = the selected entry's full tint
    QVariantAnimation* m_tintAnimation;
    QLabel* m_badge = nullptr;
};
