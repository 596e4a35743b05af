/*
 * Shows the inbox's history as the rows of a list model and copies no entries: each data() call
 * reads the entry from the inbox and derives the field the role asks for. A history change resets
 * the whole model. A read-mark change only reports that the unread role of every row may differ.
 * The age text is recomputed against the injected clock each time a view asks for it.
 */
#include "view/screens/notifications/notification_list_model.h"

#include "service/notification_inbox.h"
#include "core/clock.h"
#include "view/screens/notifications/notification_entry.h"

NotificationListModel::NotificationListModel(NotificationInbox& inbox, Clock& clock, QObject* parent)
    : QAbstractListModel(parent), m_inbox(inbox), m_clock(clock) {
    connect(&inbox, &NotificationInbox::historyChanged, this, [this] {
        // A reset makes views ask again for the row count and every row, whatever changed in the
        // history.
        beginResetModel();
        endResetModel();
    });
    connect(&inbox, &NotificationInbox::readMarksChanged, this, [this] {
        // dataChanged needs valid indexes, so nothing is emitted while the list is empty.
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1), {UnreadRole});
    });
}

int NotificationListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_inbox.history().size());
}

QJsonObject NotificationListModel::entry(int row) const {
    const QList<QJsonObject>& history = m_inbox.history();
    // An out-of-range row gives an empty object, which callers can test with isEmpty().
    return row >= 0 && row < history.size() ? history.at(row) : QJsonObject();
}

QVariant NotificationListModel::data(const QModelIndex& index, int role) const {
    // Also rejects rows past the current history size, which a view can still hold if the history
    // shrank before it re-queried.
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const QJsonObject notification = entry(index.row());
    switch (role) {
    // Display text is the title, so a view that knows only the standard roles still shows
    // something.
    case Qt::DisplayRole:
    case TitleRole:
        return NotificationEntry::text(notification, QLatin1StringView("title"));
    case BodyRole:
        return NotificationEntry::text(notification, QLatin1StringView("body"));
    case ImageUrlRole: {
        const QString image = NotificationEntry::text(notification, QLatin1StringView("image_url"));
        // Only values starting with "http" are kept, which covers https too. A relative path or
        // another scheme gives an empty string.
        return image.startsWith(QLatin1StringView("http")) ? image : QString();
    }
    case WhenRole:
        return NotificationEntry::whenText(NotificationEntry::text(notification, QLatin1StringView("created_at")),
                                           m_clock.now());
    case UnreadRole:
        return m_inbox.isUnread(notification);
    case EntryRole:
        return notification;
    default:
        return QVariant();
    }
}

// These names let consumers look roles up by name; DisplayRole has no name here.
QHash<int, QByteArray> NotificationListModel::roleNames() const {
    return {{TitleRole, "title"}, {BodyRole, "body"},     {ImageUrlRole, "imageUrl"},
            {WhenRole, "when"},   {UnreadRole, "unread"}, {EntryRole, "entry"}};
}
