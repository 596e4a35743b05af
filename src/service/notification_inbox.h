#pragma once
// The signed-in user's notifications from the backend: a poll once a minute that shows every returned entry
// on the desktop, the history list of the notifications screen, the unread count behind the badge and the
// read marks made during this run. Built once at start-up and registered permanently; calls without a stored
// bearer token do nothing. Entries are kept as the backend's JSON objects, unchanged.

#include "data/api/api_response.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class ApiClient;
class Clock;
class ClockTimer;
class DesktopNotifier;
class PreferenceStore;

class NotificationInbox : public QObject {
    Q_OBJECT
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY unreadCountChanged)
    Q_PROPERTY(QList<QJsonObject> history READ history NOTIFY historyChanged)
    Q_PROPERTY(bool historyLoading READ historyLoading NOTIFY historyLoadingChanged)
    Q_PROPERTY(QSet<qint64> readMarks READ readMarks NOTIFY readMarksChanged)

public:
    static constexpr std::chrono::milliseconds pollInterval{60000};
    static constexpr std::chrono::milliseconds requestLimit{20000};
    /// Entries kept in the history when polls add to it; the newest stay.
    static constexpr qsizetype historyLimit = 500;

    NotificationInbox(ApiClient& api, PreferenceStore& preferences, Clock& clock, QObject* parent = nullptr);
    ~NotificationInbox() override;

    /// Where polled entries are shown; none until the desktop notifier is ready (entries are then only kept).
    void setDesktopNotifier(DesktopNotifier* notifier) { m_notifier = notifier; }

    int unreadCount() const { return m_unreadCount; }
    const QList<QJsonObject>& history() const { return m_history; }
    bool historyLoading() const { return m_historyLoading; }
    const QSet<qint64>& readMarks() const { return m_readMarks; }
    bool isPolling() const;

    /// Restarts the period: polls now, then every minute.
    void start();
    void stop();
    /// Registry shutdown.
    void onClose() { stop(); }

    /// One poll; returns at once while another runs.
    QCoro::Task<> fetch();
    /// Replaces the history with the backend's last 50; returns at once while another load runs.
    QCoro::Task<> loadHistory();
    bool isUnread(const QJsonObject& notification) const;
    /// The entry's "id" when it is a number.
    static std::optional<qint64> idOf(const QJsonObject& notification);
    QCoro::Task<> markRead(qint64 id);
    QCoro::Task<> markAllRead();

signals:
    void unreadCountChanged();
    void historyChanged();
    void historyLoadingChanged();
    void readMarksChanged();

private:
    bool isSignedIn() const;
    bool pollingSwitchedOff() const;
    void setUnreadCount(int count);
    void setHistory(QList<QJsonObject> history);
    void setHistoryLoading(bool loading);
    void addReadMarks(const QList<qint64>& ids);
    /// The answer's "data" object; nothing for any other status or shape.
    static std::optional<QJsonObject> listData(const std::optional<ApiResponse>& answer);
    void mergeIntoHistory(const QList<QJsonObject>& fetched);
    QCoro::Task<> display(QJsonObject notification);

    ApiClient& m_api;
    PreferenceStore& m_preferences;
    Clock& m_clock;
    DesktopNotifier* m_notifier = nullptr;
    std::unique_ptr<ClockTimer> m_pollTimer;
    int m_unreadCount = 0;
    QList<QJsonObject> m_history;
    bool m_historyLoading = false;
    QSet<qint64> m_readMarks;
    bool m_fetching = false;
};
