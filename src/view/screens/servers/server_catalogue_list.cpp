/*
 * Hosts a ServerListModel and its view in a stacked layout together with a centred spinner and an
 * empty-state label. It keeps the model in step with the connection controller's catalogue,
 * selection and VPN state. showCurrent picks which of the three is shown and emits the count again
 * after each change that can alter it. refresh counts the refreshes that are running, so the
 * spinner stays until the last one finishes. Key presses from a search field are filtered here to
 * move the focus into the list.
 */
#include "view/screens/servers/server_catalogue_list.h"

#include "controller/connection/connection_controller.h"
#include "view/theme/theme_controller.h"
#include "service/vpn_stage.h"
#include "service/flag_cache.h"
#include "view/widgets/spinner.h"
#include "view/screens/servers/server_list_model.h"
#include "view/screens/servers/server_list_view.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QStackedLayout>

ServerCatalogueList::ServerCatalogueList(ConnectionController& connection, ServerListLook look, QWidget* parent)
    : QWidget(parent), m_connection(connection),
      m_model(new ServerListModel(connection.servers(), connection.selectedServer(), this)),
      m_view(new ServerListView(*m_model, look, this)), m_spinner(new Spinner(32, &Theme::accent, this)),
      m_empty(new QLabel(tr("No servers found"), this)), m_stack(new QStackedLayout(this)) {
    m_model->setConnected(connection.vpnState() == VpnStage::Connected);
    m_spinner->setObjectName(QStringLiteral("serverListSpinner"));
    m_empty->setObjectName(QStringLiteral("serverListEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setProperty("kind", QStringLiteral("secondary"));

    auto* spinnerBox = new QWidget(this);
    // The spinner sits in its own box with an inner layout, so it is centred at its own size
    // instead of being stretched over the whole area.
    auto* centre = new QStackedLayout(spinnerBox);
    centre->setStackingMode(QStackedLayout::StackOne);
    centre->addWidget(m_spinner);
    centre->setAlignment(m_spinner, Qt::AlignCenter);
    // The order of adding fixes the indices that showCurrent uses: 0 for the list, 1 for the
    // spinner, 2 for the empty label.
    m_stack->addWidget(m_view);
    m_stack->addWidget(spinnerBox);
    m_stack->addWidget(m_empty);

    connect(&connection, &ConnectionController::serversChanged, this, [this] {
        m_model->setCatalogue(m_connection.servers());
        showCurrent();
    });
    connect(&connection, &ConnectionController::selectedServerChanged, this,
            [this] { m_model->setSelection(m_connection.selectedServer()); });
    connect(&connection, &ConnectionController::vpnStateChanged, this,
            [this](VpnStage state) { m_model->setConnected(state == VpnStage::Connected); });
    connect(m_view, &ServerListView::serverChosen, this, &ServerCatalogueList::choose);
    showCurrent();
}

ServerCatalogueList::~ServerCatalogueList() = default;

QCoro::Task<> ServerCatalogueList::refresh() {
    // The widget may be destroyed while the fetch is awaited; the guard lets the coroutine end
    // without touching any member.
    QPointer<ServerCatalogueList> self(this);
    // A counter, not a flag: two overlapping refreshes keep the spinner up until both have ended.
    ++m_refreshing;
    showCurrent();
    co_await m_connection.getServers();
    if (!self)
        co_return;
    preCacheFlags();
    --m_refreshing;
    showCurrent();
}

void ServerCatalogueList::preCacheFlags() {
    FlagCache* flags = FlagCache::instance();
    if (!flags)
        return;
    // Several servers can share one flag link; asked keeps each link from being requested twice in
    // one pass.
    QSet<QString> asked;
    for (const Server& server : m_connection.servers()) {
        const QString url = serverFlagUrl(server);
        if (url.isEmpty() || asked.contains(url) || flags->isCached(url))
            continue;
        asked.insert(url);
        // The list repaints on FlagCache::flagCached, whoever started the download.
        flags->ensureFlagCached(url);
    }
}

void ServerCatalogueList::setQuery(const QString& query) {
    m_model->setQuery(query);
    showCurrent();
}

int ServerCatalogueList::totalServerCount() const {
    return m_model->totalServerCount();
}

void ServerCatalogueList::takeKeysFrom(QWidget* search) {
    search->installEventFilter(this);
}

bool ServerCatalogueList::eventFilter(QObject* watched, QEvent* event) {
    // Keys that reach the view itself are left to the view; only the other watched widgets, such
    // as the search field, are redirected.
    if (event->type() == QEvent::KeyPress && watched != m_view) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool intoList = key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter;
        // Focus moves only when there is a visible row to land on, and the key is then consumed;
        // otherwise it goes on to the search field as usual.
        if (intoList && m_view->isVisible() && m_model->rowCount() > 0) {
            m_view->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ServerCatalogueList::choose(const Server& server) {
    // Picking the server already connected to saves nothing, so no reconnect starts; picked is
    // emitted in every case, so the caller can leave the page.
    const bool alreadyConnected =
        isSameServer(server, m_connection.selectedServer()) && m_connection.vpnState() == VpnStage::Connected;
    if (!alreadyConnected)
        m_connection.saveSelectedServer(server);
    emit picked();
}

void ServerCatalogueList::showCurrent() {
    if (isLoading())
        m_stack->setCurrentIndex(1);
    else
        m_stack->setCurrentIndex(m_model->isEmpty() ? 2 : 0);
    // Emitted on every call, even when the count did not change.
    emit countChanged(totalServerCount());
}
