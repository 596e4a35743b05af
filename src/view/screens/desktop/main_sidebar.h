#pragma once
// The main screen's navigation column: the logo, one entry per page, and at the bottom the collapse toggle.
// It is 220 wide when wide and 72 when narrow, the change animated over 200 ms. The owner decides what wide
// means and whether the toggle shows; a click on the toggle or an entry is reported back.

#include "view/screens/desktop/main_page.h"

#include <QFrame>
#include <QList>

class NavEntry;
class QLabel;
class QToolButton;
class QVariantAnimation;
struct Theme;

class MainSidebar : public QFrame {
    Q_OBJECT
public:
    static constexpr int wideWidth = 220;
    static constexpr int narrowWidth = 72;
    static constexpr int resizeMs = 200;

    explicit MainSidebar(QWidget* parent = nullptr);

    void setLook(bool wide, bool toggleVisible, const Theme& theme);
    void setSelected(MainPage page);
    void setUnreadCount(int count);
    NavEntry* entry(MainPage page) const { return m_entries.value(pageIndex(page)); }
    bool isWide() const { return m_wide; }

signals:
    void pageClicked(MainPage page);
    void toggleClicked();

private:
    void updateLogo();
    void animateWidth(int target);

    QLabel* m_logo;
    QList<NavEntry*> m_entries;
    QToolButton* m_toggle;
    QVariantAnimation* m_widthAnimation;
    bool m_wide = true;
    bool m_dark = false;
};
