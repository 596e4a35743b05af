#pragma once
// The "Servers" page: the whole catalogue grouped by location with a search box, a refresh button with its
// spinner and the count of servers the search lets through. A click on a server selects it (the controller
// connects or switches at once) and goes back to the "VPN" page. The page lives as long as the main window, so
// the search and the open groups survive page switches. Its first refresh runs when it is created.

#include "view/screens/servers/server_search_field.h"
#include "view/widgets/page_frame.h"

#include <functional>

class ConnectionController;
class QLabel;
class QToolButton;
class ServerCatalogueList;

class DesktopServersScreen : public PageFrame {
    Q_OBJECT
public:
    DesktopServersScreen(ConnectionController& connection, std::function<void()> showVpnPage,
                         QWidget* parent = nullptr);

    ServerCatalogueList& list() const { return *m_list; }
    QLineEdit& search() const { return *m_search; }
    QString countText() const;

protected:
    void applyTheme(const Theme& theme) override;

private:
    void applyCount(int count);

    ServerSearchField* m_search;
    QToolButton* m_refresh;
    QLabel* m_count;
    ServerCatalogueList* m_list;
};
