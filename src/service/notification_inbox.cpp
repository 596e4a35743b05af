/*
 * Keeps the user's notifications in step with the backend, with the poll timer, the history and
 * the read marks all held on the inbox object. fetch adds new entries to the front of the history
 * and shows each one on the desktop. loadHistory replaces the history outright. Both also refresh
 * the unread count from the answer and drop answers that arrive after the stored token has
 * changed. markRead and markAllRead post to the backend and then record marks locally, which
 * isUnread checks before the entry's own "is_read". Guard flags stop a second fetch or load from
 * overlapping one that is running.
 */
#include "service/notification_inbox.h"

#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "data/api/api_client.h"
#include "data/api/endpoints.h"
#include "service/desktop_notifier.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/whole_number.h"
#include "core/time_limit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>

namespace {

/// The entry's "id" as the merge compares it; an absent id counts as null.
QJsonValue mergeKey(const QJsonObject& notification) {
    const QJsonValue id = notification.value(QLatin1String("id"));
    // Entries with no id, or a null id, all share one key, so at most one of them is kept.
    return id.isUndefined() ? QJsonValue() : id;
}

int countOf(const QJsonValue& value) {
    // Numbers are truncated and clamped to the int range, so 3.9 gives 3. A number that
    // wholeNumber rejects gives 0.
    if (value.isDouble())
        return int(std::clamp<qint64>(wholeNumber(std::trunc(value.toDouble())).value_or(0), INT_MIN, INT_MAX));
    if (value.isString())
        return value.toString().trimmed().toInt();
    return 0;
}

QList<QJsonObject> objectEntries(const QJsonArray& list) {
    QList<QJsonObject> entries;
    for (const QJsonValue& entry : list) {
        // Non-object items in the list are dropped.
        if (entry.isObject())
            entries.append(entry.toObject());
    }
    return entries;
}

QString failureText(const std::exception& error) {
    return QString::fromLocal8Bit(error.what());
}

} // namespace

NotificationInbox::NotificationInbox(ApiClient& api, PreferenceStore& preferences, Clock& clock, QObject* parent)
    : QObject(parent), m_api(api), m_preferences(preferences), m_clock(clock) {}

NotificationInbox::~NotificationInbox() = default;

bool NotificationInbox::isPolling() const {
    return m_pollTimer && m_pollTimer->isActive();
}

void NotificationInbox::start() {
    // Deleting the old timer first means repeated start() calls never leave two timers polling.
    stop();
    // The first poll is started but not awaited, so the timer is set up without waiting for the
    // network.
    fetch();
    m_pollTimer = m_clock.createTimer();
    connect(m_pollTimer.get(), &ClockTimer::timeout, this, [this] { fetch(); });
    m_pollTimer->start(pollInterval);
}

void NotificationInbox::stop() {
    // Deleting the timer stops the polls, and isPolling() then reports false.
    m_pollTimer.reset();
}

bool NotificationInbox::isSignedIn() const {
    return !m_preferences.textValue(PrefKey::bearerToken).value_or(QString()).isEmpty();
}

bool NotificationInbox::pollingSwitchedOff() const {
    // Only an explicit false switches polling off. A missing preference leaves it on.
    return m_preferences.boolValue(PrefKey::notification) == std::optional<bool>(false);
}

std::optional<QJsonObject> NotificationInbox::listData(const std::optional<ApiResponse>& answer) {
    if (!answer || !answer->isOk())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(answer->body.toUtf8());
    const QJsonValue data = document.object().value(QLatin1String("data"));
    // Rejects a failed status, a body that is not a JSON object, and a "data" that is missing or
    // not an object.
    if (!document.isObject() || !data.isObject())
        return std::nullopt;
    return data.toObject();
}

QCoro::Task<> NotificationInbox::fetch() {
    // m_fetching stops a timer tick from starting a second poll while one is still waiting on the
    // network.
    if (m_fetching || !isSignedIn() || pollingSwitchedOff())
        co_return;
    QPointer<NotificationInbox> self(this);
    m_fetching = true;
    try {
        m_api.updateHeader(true);
        // The token is read before the request so that the check after it can tell whether the
        // session changed while the request was pending.
        const std::optional<QString> token = m_api.currentToken();
        const std::optional<ApiResponse> answer =
            co_await awaitWithin(m_clock, m_api.getData(QString(Endpoint::notifications)), requestLimit);
        if (!self)
            co_return;
        // An answer for a session that has ended since is not shown or kept.
        const std::optional<QJsonObject> data = m_api.isStoredToken(token) ? listData(answer) : std::nullopt;
        if (data) {
            setUnreadCount(countOf(data->value(QLatin1String("unread_count"))));
            const QList<QJsonObject> fetched = objectEntries(data->value(QLatin1String("notifications")).toArray());
            // The merge runs before any display, so the history already holds the new entries even
            // if showing them fails or the inbox is destroyed part-way.
            mergeIntoHistory(fetched);
            for (const QJsonObject& notification : fetched) {
                // Every fetched entry is shown, including ones already held in the history.
                co_await display(notification);
                if (!self)
                    co_return;
            }
        }
    } catch (const std::exception& error) {
        logEvent("Inbox", QStringLiteral("fetch failed: %1").arg(failureText(error)));
    }
    // Reached after an exception too, so a failed poll does not block later ones.
    if (self)
        m_fetching = false;
}

void NotificationInbox::mergeIntoHistory(const QList<QJsonObject>& fetched) {
    // Each id once, also within one answer; entries already held keep their state. A set, so that a long history
    // and a long answer cost no more than their sizes.
    QSet<QJsonValue> known;
    known.reserve(m_history.size() + fetched.size());
    for (const QJsonObject& entry : std::as_const(m_history))
        known.insert(mergeKey(entry));
    QList<QJsonObject> merged;
    for (const QJsonObject& entry : fetched) {
        const QJsonValue id = mergeKey(entry);
        if (known.contains(id))
            continue;
        known.insert(id);
        merged.append(entry);
    }
    if (merged.isEmpty())
        return;
    // Polls between two full reloads must not grow the history without end: the oldest entries give way.
    merged.reserve(std::min(historyLimit, merged.size() + m_history.size()));
    // New entries stay at the front and older ones follow until the limit. For example, 498 held
    // entries plus 5 new ones keep the 5 and the first 495 held, dropping the last 3.
    for (qsizetype i = 0; i < m_history.size() && merged.size() < historyLimit; ++i)
        merged.append(m_history.at(i));
    // This trims a single answer that by itself brings more new entries than the limit.
    if (merged.size() > historyLimit)
        merged.resize(historyLimit);
    setHistory(std::move(merged));
}

QCoro::Task<> NotificationInbox::display(QJsonObject notification) {
    const QString title = notification.value(QLatin1String("title")).toString();
    const QString body = notification.value(QLatin1String("body")).toString();
    // An entry with neither a title nor a body, or no notifier yet, is skipped.
    if ((title.isEmpty() && body.isEmpty()) || !m_notifier)
        co_return;
    const std::optional<qint64> id = idOf(notification);
    // Without an id the current epoch time is used. Either value is reduced modulo INT_MAX to fit
    // an int, so an id of 2147483650 becomes 3.
    const int number = int(id.value_or(m_clock.epochMs()) % 2147483647);
    const QString payload = id ? QString::number(*id) : QString();
    co_await m_notifier->show(number, title, body, payload);
}

QCoro::Task<> NotificationInbox::loadHistory() {
    // Unlike fetch, this load ignores the polling preference.
    if (!isSignedIn() || m_historyLoading)
        co_return;
    QPointer<NotificationInbox> self(this);
    setHistoryLoading(true);
    try {
        m_api.updateHeader(true);
        const std::optional<QString> token = m_api.currentToken();
        const std::optional<ApiResponse> answer =
            co_await awaitWithin(m_clock, m_api.getData(QString(Endpoint::notificationHistory)), requestLimit);
        if (!self)
            co_return;
        if (const std::optional<QJsonObject> data = m_api.isStoredToken(token) ? listData(answer) : std::nullopt) {
            setUnreadCount(countOf(data->value(QLatin1String("unread_count"))));
            const QJsonValue list = data->value(QLatin1String("notifications"));
            // A "data" without a "notifications" array keeps the old history, though the unread
            // count is still updated.
            if (list.isArray())
                setHistory(objectEntries(list.toArray()));
        }
    } catch (const std::exception& error) {
        logEvent("Inbox", QStringLiteral("loadHistory failed: %1").arg(failureText(error)));
    }
    if (self)
        setHistoryLoading(false);
}

std::optional<qint64> NotificationInbox::idOf(const QJsonObject& notification) {
    const QJsonValue id = notification.value(QLatin1String("id"));
    if (!id.isDouble())
        return std::nullopt;
    // A whole number converts exactly. Otherwise the truncated value is used, so 12.7 gives 12.
    return id.toInteger(qint64(id.toDouble()));
}

bool NotificationInbox::isUnread(const QJsonObject& notification) const {
    const std::optional<qint64> id = idOf(notification);
    // A local read mark wins over whatever the backend says about the entry.
    if (id && m_readMarks.contains(*id))
        return false;
    const QJsonValue isRead = notification.value(QLatin1String("is_read"));
    // Counts as unread only when "is_read" is exactly false. A missing or non-boolean "is_read"
    // counts as read.
    return isRead.isBool() && !isRead.toBool();
}

QCoro::Task<> NotificationInbox::markRead(qint64 id) {
    if (!isSignedIn() || m_readMarks.contains(id))
        co_return;
    QPointer<NotificationInbox> self(this);
    try {
        m_api.updateHeader(true);
        // The status is not looked at: a refused or failed call still marks the entry here.
        co_await m_api.postData(Endpoint::notificationRead(id), QJsonObject());
        if (!self)
            co_return;
        // Two calls for the same id can both pass the first check while their posts are pending.
        // This check keeps the count from being lowered twice.
        if (m_readMarks.contains(id))
            co_return; // a second markRead of the same id finished first
        addReadMarks({id});
        if (m_unreadCount > 0)
            setUnreadCount(m_unreadCount - 1);
    } catch (const std::exception& error) {
        logEvent("Inbox", QStringLiteral("markRead failed: %1").arg(failureText(error)));
    }
}

QCoro::Task<> NotificationInbox::markAllRead() {
    if (!isSignedIn())
        co_return;
    QPointer<NotificationInbox> self(this);
    try {
        m_api.updateHeader(true);
        co_await m_api.postData(QString(Endpoint::notificationsReadAll), QJsonObject());
        if (!self)
            co_return;
        QList<qint64> ids;
        // Only entries held in the history with a numeric id get marks, while the count is set to
        // zero regardless.
        for (const QJsonObject& entry : std::as_const(m_history)) {
            if (const std::optional<qint64> id = idOf(entry))
                ids.append(*id);
        }
        addReadMarks(ids);
        setUnreadCount(0);
    } catch (const std::exception& error) {
        logEvent("Inbox", QStringLiteral("markAllRead failed: %1").arg(failureText(error)));
    }
}

void NotificationInbox::setUnreadCount(int count) {
    if (count == m_unreadCount)
        return;
    m_unreadCount = count;
    emit unreadCountChanged();
}

void NotificationInbox::setHistory(QList<QJsonObject> history) {
    // An identical list emits nothing, so views do not refresh for an unchanged poll.
    if (history == m_history)
        return;
    m_history = std::move(history);
    emit historyChanged();
}

void NotificationInbox::setHistoryLoading(bool loading) {
    if (loading == m_historyLoading)
        return;
    m_historyLoading = loading;
    emit historyLoadingChanged();
}

void NotificationInbox::addReadMarks(const QList<qint64>& ids) {
    const qsizetype before = m_readMarks.size();
    for (qint64 id : ids)
        m_readMarks.insert(id);
    // The signal fires only when at least one id was new.
    if (m_readMarks.size() != before)
        emit readMarksChanged();
}
