/*
 * Shows desktop toasts through the notification service's D-Bus interface and turns a click on one
 * back into the payload given when it was shown. initialize must succeed before clicks are
 * delivered: it checks that the service answers, stores the settings and click handler, and
 * subscribes to the proxy's ActionInvoked and NotificationClosed signals. show keeps two maps in
 * step, caller id to service id and service id to payload, so showing a known caller id replaces
 * its earlier toast. onClosed drops both entries.
 */
#include "platform/linux/freedesktop_notifications.h"

#include "platform/linux/freedesktop_notifications_proxy.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QtDBus/QDBusError>

#include <QCoroSignal>

namespace {
// The action key sent with every toast; the service reports it when the toast body is clicked.
const QString defaultAction = QStringLiteral("default");

/// Waits for the call's answer; the proxy's time limit bounds the wait.
QCoro::Task<> finished(QDBusPendingCall call) {
    // If the reply arrived before the watcher existed, finished would never fire, so the wait is
    // skipped.
    QDBusPendingCallWatcher watcher(call);
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
}

QString describe(const QDBusError& error) {
    return error.message().isEmpty() ? error.name() : error.message();
}
} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_proxy(std::make_unique<FreedesktopNotificationsProxy>(bus)) {
    m_proxy->setTimeout(callLimitMs);
}

FreedesktopNotifications::~FreedesktopNotifications() = default;

QCoro::Task<std::optional<QString>> FreedesktopNotifications::declareChannels(QList<NotificationChannel>) {
    co_return std::nullopt;
}

QCoro::Task<NotificationSetupResult> FreedesktopNotifications::initialize(DesktopNotificationSettings settings,
                                                                          ClickHandler onClick) {
    if (!m_proxy->connection().isConnected())
        co_return NotificationSetupResult{std::nullopt, QStringLiteral("no session bus")};
    // The object may be destroyed while the call is awaited, and the guarded pointer shows that
    // before any member is touched.
    QPointer<FreedesktopNotifications> self(this);
    QDBusPendingCall call = m_proxy->getServerInformation();
    co_await finished(call);
    if (!self)
        co_return NotificationSetupResult{std::nullopt, QStringLiteral("shut down")};
    if (call.isError())
        co_return NotificationSetupResult{std::nullopt, describe(call.error())};
    m_settings = std::move(settings);
    m_onClick = std::move(onClick);
    // Drops connections from an earlier initialize, so a second call does not deliver each click
    // twice.
    disconnect(m_proxy.get(), nullptr, this, nullptr);
    connect(m_proxy.get(), &FreedesktopNotificationsProxy::ActionInvoked, this,
            &FreedesktopNotifications::onActionInvoked);
    connect(m_proxy.get(), &FreedesktopNotificationsProxy::NotificationClosed, this,
            [this](uint serverId, uint) { onClosed(serverId); });
    co_return NotificationSetupResult{true, {}};
}

QCoro::Task<std::optional<QString>> FreedesktopNotifications::show(int id, QString title, QString body,
                                                                   QString payload) {
    // 0 asks the service for a new toast; a known id asks it to replace the toast shown before
    // under the same caller id.
    const uint replaces = m_serverIdByToastId.value(id, 0);
    // The -1 expiry leaves the toast's lifetime to the service.
    QDBusPendingReply<uint> reply = m_proxy->notify(m_settings.applicationName, replaces, m_settings.iconPath, title,
                                                    body, {defaultAction, QStringLiteral("Open")}, QVariantMap(), -1);
    QPointer<FreedesktopNotifications> self(this);
    co_await finished(reply);
    if (!self)
        co_return QStringLiteral("shut down");
    if (reply.isError())
        co_return describe(reply.error());
    const uint serverId = reply.value();
    // The service may hand out a different id from the one replaced. The old id's payload is then
    // dropped so a click on it maps to nothing.
    if (replaces != 0 && replaces != serverId)
        m_payloadByServerId.remove(replaces);
    m_serverIdByToastId.insert(id, serverId);
    m_payloadByServerId.insert(serverId, payload);
    co_return std::nullopt;
}

void FreedesktopNotifications::onActionInvoked(uint serverId, const QString& actionKey) {
    // The service announces every application's toasts; only ours carry a known id.
    const auto it = m_payloadByServerId.constFind(serverId);
    if (actionKey != defaultAction || it == m_payloadByServerId.constEnd() || !m_onClick)
        return;
    m_onClick(*it);
}

void FreedesktopNotifications::onClosed(uint serverId) {
    m_payloadByServerId.remove(serverId);
    // Several caller ids can point at one service id, so the loop removes every match instead of
    // stopping at the first.
    for (auto it = m_serverIdByToastId.begin(); it != m_serverIdByToastId.end();) {
        if (it.value() == serverId)
            it = m_serverIdByToastId.erase(it);
        else
            ++it;
    }
}

// Uses the session bus, the constructor's default.
std::unique_ptr<DesktopNotifications> makeSystemDesktopNotifications() {
    return std::make_unique<FreedesktopNotifications>();
}
