/*
 * Builds the servers page: a title with a refresh button, the search field, the count line and the
 * shared catalogue list filling the rest. Search text flows into the list's query, the list's
 * count flows back into the count line, and a pick calls showVpnPage. A theme change recolours the
 * refresh icon and the search field.
 */
#include "view/screens/servers/desktop_servers_screen.h"

#include "controller/connection/connection_controller.h"
#include "view/theme/theme_controller.h"
#include "core/detached_task.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"
#include "view/screens/servers/server_catalogue_list.h"
#include "view/screens/servers/server_search_field.h"
#include "view/screens/servers/server_list_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

DesktopServersScreen::DesktopServersScreen(ConnectionController& connection, std::function<void()> showVpnPage,
                                           QWidget* parent)
    : PageFrame(Options().onMainBackground().filling().contentWidth(900).withInsets(QMargins(32, 28, 32, 0)), parent),
      m_search(new ServerSearchField(44, this)), m_refresh(new QToolButton(this)), m_count(new QLabel(this)),
      m_list(new ServerCatalogueList(connection, ServerListLook::page(), this)) {
    setObjectName(QStringLiteral("serversScreen"));
    setAccessibleName(tr("Servers"));

    auto* title = new QLabel(tr("VPN Servers"), this);
    title->setFont(TextStyles::outfitBold(24));
    m_refresh->setObjectName(QStringLiteral("serversRefresh"));
    m_refresh->setToolTip(tr("Refresh servers"));
    m_refresh->setAccessibleName(tr("Refresh servers"));
    m_refresh->setIconSize(QSize(24, 24));
    m_refresh->setAutoRaise(true);
    m_refresh->setCursor(Qt::PointingHandCursor);

    m_count->setObjectName(QStringLiteral("serverCount"));
    m_count->setProperty("kind", QStringLiteral("secondary"));
    m_count->setFont(TextStyles::outfitMedium(13));

    auto* header = new QHBoxLayout;
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(m_refresh);

    // The list scrolls itself: it takes the page's height and the frame's body never scrolls.
    m_list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    QVBoxLayout* layout = column();
    layout->setSpacing(14);
    layout->addLayout(header);
    layout->addWidget(m_search);
    layout->addWidget(m_count);
    layout->addWidget(m_list, 1);
    // Tab goes from the search field to the list's view and then to the refresh button, skipping
    // the count line.
    setTabOrder(m_search, &m_list->view());
    setTabOrder(&m_list->view(), m_refresh);

    connect(m_search, &QLineEdit::textChanged, m_list, &ServerCatalogueList::setQuery);
    // Down or Enter in the search field then moves the focus into the list.
    m_list->takeKeysFrom(m_search);
    connect(m_list, &ServerCatalogueList::countChanged, this, &DesktopServersScreen::applyCount);
    // The refresh coroutine is handed to startDetached, so the click handler returns at once while
    // the list shows its spinner.
    connect(m_refresh, &QToolButton::clicked, this, [this] { startDetached("servers refresh", m_list->refresh()); });
    connect(m_list, &ServerCatalogueList::picked, this, [showVpnPage = std::move(showVpnPage)] {
        // showVpnPage may be empty; a pick then only selects the server.
        if (showVpnPage)
            showVpnPage();
    });
    setFirstFocus(m_search);
    // The list emitted its first countChanged inside its own constructor, before this connection
    // existed, so the count is set here once by hand.
    applyCount(m_list->totalServerCount());
    // Built when first opened: the list start-up fetched is shown as it is; only a missing one is fetched here.
    if (connection.servers().empty())
        startDetached("servers refresh", m_list->refresh());
    else
        m_list->preCacheFlags();
}

QString DesktopServersScreen::countText() const {
    return m_count->text();
}

void DesktopServersScreen::applyCount(int count) {
    // The number is the count of servers the current search lets through, not the size of the
    // catalogue.
    m_count->setText(tr("%1 servers available").arg(count));
}

void DesktopServersScreen::applyTheme(const Theme& theme) {
    // The icon is rebuilt in the accent colour on every theme change.
    m_refresh->setIcon(Icon::icon(QStringLiteral("refresh"), theme.accent));
    m_search->applyTheme(theme);
}
