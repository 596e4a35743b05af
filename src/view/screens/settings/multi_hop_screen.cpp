/*
 * Lets the user build a chain of hop servers by tapping rows of the server catalogue. The
 * HopSelection is loaded once here and toggled by _toggleServer, which maps a list row to the same
 * index in m_connection.servers(). After each toggle the model is told of the change, and
 * showState redraws the counter and the chain preview and picks the page of the stacked widget.
 * That stack shows a spinner at index 0 while the catalogue is empty and the list at index 1. A
 * serversChanged signal reloads the model and calls showState, and a fetch is started here when no
 * servers are known yet.
 */
#include "view/screens/settings/multi_hop_screen.h"

#include "controller/connection/connection_controller.h"
#include "view/theme/theme_controller.h"
#include "core/detached_task.h"
#include "service/flag_cache.h"
#include "view/style/text_styles.h"
#include "view/widgets/spinner.h"
#include "view/screens/settings/hop_chain_preview.h"
#include "view/screens/settings/hop_server_list.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

MultiHopScreen::MultiHopScreen(ConnectionController& connection, HopSelection selection, FlagCache* flags,
                               QWidget* parent)
    : PageFrame(Options().titled(tr("Multi-Hop Servers")).withBackButton().contentWidth(560).filling(), parent),
      m_connection(connection), m_selection(std::move(selection)) {
    setObjectName(QStringLiteral("multiHopScreen"));
    // Loading before the model is built means the list's first paint already shows the stored
    // choice.
    m_selection.load();

    m_counter = new QLabel(content());
    m_counter->setObjectName(QStringLiteral("hopCounter"));
    m_counter->setFont(TextStyles::outfitBold(16));
    m_counter->setProperty("kind", QStringLiteral("accent"));
    addTopBarAction(m_counter);

    m_preview = new HopChainPreview(flags);
    m_previewFrame = new QScrollArea(content());
    m_previewFrame->setObjectName(QStringLiteral("hopChainFrame"));
    m_previewFrame->setProperty("kind", QStringLiteral("card"));
    m_previewFrame->setWidget(m_preview);
    m_previewFrame->setAlignment(Qt::AlignCenter);
    m_previewFrame->setWidgetResizable(false);
    m_previewFrame->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_previewFrame->setFocusPolicy(Qt::NoFocus);
    // The chain's place is kept while it is empty and its height never changes, so the list below does not move
    // under the pointer when the first hop is picked.
    QSizePolicy keepPlace = m_previewFrame->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    m_previewFrame->setSizePolicy(keepPlace);
    // The height comes from the preview's own size hint plus 4 pixels. With vertical scrolling
    // off, a chain wider than the frame can only scroll sideways.
    m_previewFrame->setFixedHeight(m_preview->sizeHint().height() + 4);
    column()->addWidget(m_previewFrame);

    auto* hint = new QLabel(tr("Select up to 3 servers. Your traffic will route through them in order."), content());
    hint->setFont(TextStyles::outfitRegular(13));
    hint->setProperty("kind", QStringLiteral("secondary"));
    hint->setWordWrap(true);
    column()->addWidget(hint);

    m_listState = new QStackedWidget(content());
    // This spinner is index 0 of the stack, the page showState chooses while the catalogue is
    // empty.
    m_listState->addWidget(Spinner::centredOnPage(32, QStringLiteral("catalogueSpinner"), m_listState));

    m_model = new HopServerListModel(m_connection, m_selection, this);
    m_list = new QListView(m_listState);
    m_list->setObjectName(QStringLiteral("hopServerList"));
    m_list->setAccessibleName(tr("Hop servers"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new HopServerDelegate(flags, m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The chosen hops live in m_selection, not in the view, so the view's own highlight is off and
    // a click only toggles.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMouseTracking(true);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->installEventFilter(this);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { _toggleServer(index.row()); });
    m_listState->addWidget(m_list);
    m_listState->setMinimumHeight(320);
    column()->addWidget(m_listState, 1);

    if (flags)
        connect(flags, &FlagCache::flagCached, m_list->viewport(), [this] { m_list->viewport()->update(); });
    connect(&m_connection, &ConnectionController::serversChanged, this, [this] {
        m_model->reload();
        showState();
    });
    // Fetches only when nothing is cached. The result arrives through the serversChanged
    // connection made just above.
    if (m_connection.servers().empty())
        startDetached("MultiHop", m_connection.getServers());
    showState();
}

void MultiHopScreen::_toggleServer(int row) {
    // Rows outside the catalogue are ignored, such as -1 from an invalid index.
    if (row < 0 || row >= static_cast<int>(m_connection.servers().size()))
        return;
    m_selection.toggle(m_connection.servers()[static_cast<size_t>(row)]);
    m_model->selectionChanged();
    showState();
}

void MultiHopScreen::showState() {
    // For example, with two hops chosen and a limit of 3 the counter reads "2/3".
    m_counter->setText(QStringLiteral("%1/%2").arg(m_selection.count()).arg(HopSelection::maxHops));
    // Hidden when no hop is chosen, but its space is kept by the size policy set in the
    // constructor.
    m_previewFrame->setVisible(m_selection.count() > 0);
    m_preview->setHops(m_selection.shownHops(m_connection.servers()));
    // The scroll area does not resize its widget, so the preview is resized by hand after every
    // change of hops.
    m_preview->resize(m_preview->sizeHint());
    m_listState->setCurrentIndex(m_connection.servers().empty() ? 0 : 1);
}

bool MultiHopScreen::eventFilter(QObject* watched, QEvent* event) {
    // Space or Enter on the focused tile taps it, as a click does.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (m_list->currentIndex().isValid())
                _toggleServer(m_list->currentIndex().row());
            // The key is consumed even when no tile is current, so it never reaches the page.
            return true;
        }
    }
    return PageFrame::eventFilter(watched, event);
}
