// Connect and disconnect reports to the backend: best effort, never blocking or failing a connection.

#include "controller/connection/connection_controller.h"

#include "controller/connection/report_body.h"
#include "controller/device_id.h"
#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "data/api/api_client.h"
#include "data/api/endpoints.h"
#include "platform/device_info.h"
#include "service/vpn_stage.h"
#include "core/detached_task.h"
#include "core/log.h"
#include "core/time_limit.h"

#include <QJsonDocument>

#include <exception>

namespace {
// On timeout the call is treated as a 408 answer, which for a connect report goes through the same
// failure and retry path.
constexpr Millis connectReportLimit{15000};
constexpr Millis disconnectReportLimit{12000};

// The answer's "data"."connection_id": an integer, or a text read as one; absent leaves the id as it was.
std::optional<std::optional<qint64>> connectionIdFrom(const QString& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue id =
        document.object().value(QStringLiteral("data")).toObject().value(QStringLiteral("connection_id"));
    if (id.isUndefined())
        return std::nullopt;
    if (id.isDouble() && id.toDouble() == static_cast<double>(id.toInteger()))
        return std::optional<qint64>(id.toInteger());
    bool ok = false;
    const qint64 parsed = (id.isString() ? id.toString() : id.toVariant().toString()).toLongLong(&ok, 10);
    // A value that is present but unreadable (JSON null, "abc") gives an empty inner optional,
    // which clears the stored id instead of keeping it.
    return ok ? std::optional<qint64>(parsed) : std::optional<qint64>();
}
} // namespace

namespace {
/// A connect report is worth retrying only while a connection is up or on its way.
bool reportableState(VpnStage state) {
    return stageIsAny(state, {VpnStage::Connected, VpnStage::Connecting, VpnStage::Prepare});
}
} // namespace

bool ConnectionController::analyticsRetryPending() const {
    return m_analyticsRetryTimer && m_analyticsRetryTimer->isActive();
}

QCoro::Task<QString> ConnectionController::getDeviceId() {
    co_return readDeviceId(m_device);
}

// An empty computer name becomes "Windows PC"; a throwing lookup becomes "windows".
QCoro::Task<QString> ConnectionController::getDeviceName() {
    try {
        const QString name = m_device.computerName();
        co_return name.isEmpty() ? QStringLiteral("Windows PC") : name;
    } catch (...) {
        co_return QStringLiteral("windows");
    }
}

// It is skipped without a bearer token. Only one report runs at a time: a call made while one is
// in flight returns at once and is not queued.
QCoro::Task<> ConnectionController::reportAnalyticsConnect() {
    if (m_preferences.readText(PrefKey::bearerToken).isEmpty()) {
        logEvent("Analytics", QStringLiteral("Skip connect log — no auth token"));
        co_return;
    }
    if (m_analyticsInFlight)
        co_return;
    // The controller may be destroyed during the await, so every later member access is guarded by
    // self.
    QPointer<ConnectionController> self(this);
    m_analyticsInFlight = true;
    try {
        co_await sendConnectReport();
    } catch (const std::exception& error) {
        if (self) {
            logEvent("Analytics", QStringLiteral("Connect log error: %1").arg(QString::fromUtf8(error.what())));
            _scheduleAnalyticsRetry();
        }
    } catch (...) {
        // Any other error must not leave the in-flight flag set, or no connect report would go out again.
        if (self) {
            logEvent("Analytics", QStringLiteral("Connect log error: unknown error"));
            _scheduleAnalyticsRetry();
        }
    }
    // The flag is cleared after both success and failure, so the next connect or retry can report
    // again.
    if (self)
        m_analyticsInFlight = false;
}

QCoro::Task<> ConnectionController::sendConnectReport() {
    QPointer<ConnectionController> self(this);
    // The server is snapshotted before the awaits, so a selection change mid-report does not mix
    // two servers in one body.
    const std::optional<Server> server = m_selectedServer;
    const std::optional<qint64> serverId = server ? reportedServerId(*server) : std::nullopt;
    const QString deviceId = co_await getDeviceId();
    const QString deviceName = co_await getDeviceName();
    const QString platform = reportPlatform();
    const QJsonObject body = connectReportBody(server, deviceId, deviceName, platform);
    m_api.updateHeader(true);
    logEvent("Analytics", QStringLiteral("POST %1 server=%2 id=%3 platform=%4")
                              .arg(QString(Endpoint::connectionConnect), reportedCountryName(server),
                                   serverId ? QString::number(*serverId) : QStringLiteral("null"), platform));
    // A timeout becomes a 408 "timeout" answer, which is logged and retried like any other non-200
    // answer.
    const ApiResponse response =
        (co_await awaitWithin(m_clock, m_api.postData(QString(Endpoint::connectionConnect), body), connectReportLimit))
            .value_or(ApiResponse{408, QStringLiteral("timeout")});
    if (!self)
        co_return;
    if (response.statusCode != 200) {
        logEvent("Analytics", QStringLiteral("Connect log failed: %1 %2").arg(response.statusCode).arg(response.body));
        _scheduleAnalyticsRetry();
        co_return;
    }
    // Success resets the retry count and drops any pending retry, so the next connection starts
    // with a full set of retries.
    m_analyticsRetryCount = 0;
    cancelTimer(m_analyticsRetryTimer);
    // The stored id changes only when the answer carries "connection_id"; an answer without it
    // keeps the earlier id.
    if (const auto id = connectionIdFrom(response.body))
        m_connectionId = *id;
    logEvent("Analytics", QStringLiteral("Connect logged OK id=%1")
                              .arg(m_connectionId ? QString::number(*m_connectionId) : QStringLiteral("null")));
}

// At most analyticsRetryLimit retries are made. The count rises when the timer fires, not when it
// is scheduled, and each schedule replaces the earlier timer, so only one retry is ever pending.
void ConnectionController::_scheduleAnalyticsRetry() {
    // A failed answer that arrives after the connection ended (a disconnect reset the retries) schedules nothing.
    if (m_analyticsRetryCount >= analyticsRetryLimit || !reportableState(m_vpnState))
        return;
    cancelTimer(m_analyticsRetryTimer);
    m_analyticsRetryTimer = m_clock.createTimer();
    m_analyticsRetryTimer->setSingleShot(true);
    connect(m_analyticsRetryTimer.get(), &ClockTimer::timeout, this, [this] {
        // The state is checked again on firing, because the connection may have ended during the
        // delay.
        if (!reportableState(m_vpnState))
            return; // no connection any more: the retry is dropped
        ++m_analyticsRetryCount;
        logEvent("Analytics", QStringLiteral("Retry connect log (#%1)").arg(m_analyticsRetryCount));
        // The retry goes through reportAnalyticsConnect, so the token check and the in-flight
        // guard apply to it too.
        startDetached("Analytics", reportAnalyticsConnect());
    });
    m_analyticsRetryTimer->start(analyticsRetryDelay);
}

// The id is taken and cleared before any await, so a connect that starts meanwhile cannot have its
// new id consumed. Retries are cancelled and the count reset. A disconnect report is never
// retried: failures are only logged.
QCoro::Task<> ConnectionController::reportAnalyticsDisconnect() {
    if (m_preferences.readText(PrefKey::bearerToken).isEmpty())
        co_return;
    QPointer<ConnectionController> self(this);
    const std::optional<qint64> id = m_connectionId;
    m_connectionId.reset();
    cancelTimer(m_analyticsRetryTimer);
    m_analyticsRetryCount = 0;
    try {
        const QString deviceId = co_await getDeviceId();
        m_api.updateHeader(true);
        const ApiResponse response =
            (co_await awaitWithin(
                 m_clock, m_api.postData(QString(Endpoint::connectionDisconnect), disconnectReportBody(id, deviceId)),
                 disconnectReportLimit))
                .value_or(ApiResponse{408, QString()});
        if (!self)
            co_return;
        if (response.statusCode == 200)
            logEvent("Analytics", QStringLiteral("Disconnect logged"));
        else
            logEvent("Analytics", QStringLiteral("Disconnect log failed: %1").arg(response.statusCode));
    } catch (const std::exception& error) {
        logEvent("Analytics", QStringLiteral("Disconnect log error: %1").arg(QString::fromUtf8(error.what())));
    }
}
