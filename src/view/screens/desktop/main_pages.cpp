#include "view/screens/desktop/main_pages.h"

#include "view/screens/desktop/placeholder_page.h"

QWidget* buildMainPage(MainPage page, const MainPageCallbacks&) {
    for (const NavigationItem& item : navigationItems()) {
        if (item.page == page)
            return new PlaceholderPage(item.label);
    }
    return nullptr;
}
