#pragma once
// The inbox's history as a list model for the notifications page, newest first as the inbox keeps it. It holds
// no entries of its own: it follows the inbox's history (a reset) and read marks (the unread flag changes).

#include <QAbstractListModel>
#include <QJsonObject>

class Clock;
class NotificationInbox;

class NotificationListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        BodyRole,
        /// The picture's address when it is a web address; empty otherwise.
        ImageUrlRole,
        /// The relative time text of "created_at".
        WhenRole,
        UnreadRole,
        /// The backend's JSON object, unchanged.
        EntryRole,
    };

    NotificationListModel(NotificationInbox& inbox, Clock& clock, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    QJsonObject entry(int row) const;

private:
    NotificationInbox& m_inbox;
    Clock& m_clock;
};
