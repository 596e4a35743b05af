#include "view/screens/servers/server_list_view.h"

#include "service/flag_cache.h"
#include "view/screens/servers/server_list_delegate.h"
#include "view/screens/servers/server_list_model.h"

#include <QKeyEvent>

ServerListView::ServerListView(ServerListModel& model, ServerListLook look, QWidget* parent)
    : QListView(parent), m_model(model), m_delegate(new ServerListDelegate(look, this)) {
    setObjectName(QStringLiteral("serverList"));
    setAccessibleName(tr("Servers"));
    // Everything that changes how rows are laid out comes before the model: each such change after it lays out
    // every row again.
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    // Closed groups and single servers are all one card high; only open groups need every row measured.
    setUniformItemSizes(m_model.rowsUniform());
    setModel(&m_model);
    connect(&m_model, &QAbstractItemModel::modelAboutToBeReset, this, &ServerListView::rememberCurrent);
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] {
        setUniformItemSizes(m_model.rowsUniform());
        restoreCurrent();
    });
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; outline: none; }"));
    setCursor(Qt::PointingHandCursor);

    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) { activateRow(index.row()); });
    if (FlagCache* flags = FlagCache::instance())
        connect(flags, &FlagCache::flagCached, viewport(), qOverload<>(&QWidget::update));
}

void ServerListView::activateRow(int row) {
    if (row < 0 || row >= m_model.rowCount())
        return;
    if (const std::optional<Server> server = m_model.serverAt(row)) {
        emit serverChosen(*server);
        return;
    }
    m_model.toggleGroup(row);
    // Rows above the header do not move, so the header keeps its row.
    setCurrentIndex(m_model.index(row));
}

void ServerListView::rememberCurrent() {
    const QModelIndex current = currentIndex();
    const bool header = current.isValid() && current.data(ServerListModel::KindRole).toInt() ==
                                                 static_cast<int>(ServerListRow::Kind::Header);
    m_currentKind = current.isValid() ? current.data(ServerListModel::KindRole) : QVariant();
    m_currentKey = !current.isValid() ? QVariant()
                   : header           ? current.data(ServerListModel::GroupKeyRole)
                                      : current.data(ServerListModel::ServerIdRole);
}

void ServerListView::restoreCurrent() {
    // A reset leaves no current row, and the next arrow key would start over from the top.
    if (!m_currentKind.isValid())
        return;
    const bool header = m_currentKind.toInt() == static_cast<int>(ServerListRow::Kind::Header);
    for (int row = 0; row < m_model.rowCount(); ++row) {
        const QModelIndex at = m_model.index(row);
        if (at.data(ServerListModel::KindRole) != m_currentKind)
            continue;
        const QVariant key = at.data(header ? ServerListModel::GroupKeyRole : ServerListModel::ServerIdRole);
        if (key == m_currentKey) {
            setCurrentIndex(at);
            break;
        }
    }
    m_currentKind.clear();
    m_currentKey.clear();
}

void ServerListView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (currentIndex().isValid()) {
            activateRow(currentIndex().row());
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QListView::keyPressEvent(event);
}

void ServerListView::focusInEvent(QFocusEvent* event) {
    // Coming in by keyboard lands on the selected server (or the first row), never on nothing.
    if (!currentIndex().isValid() && m_model.rowCount() > 0) {
        const int selected = m_model.selectedRow();
        setCurrentIndex(m_model.index(selected >= 0 ? selected : 0));
    }
    QListView::focusInEvent(event);
}
