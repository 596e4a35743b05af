#pragma once
// A real backend on loopback for the client's tests and demos: every endpoint the client calls, in-memory
// state seeded from JSON, optional persistence to a state file, and per-path fault injection for tests.

#include "demo/connection_guard.h"
#include "demo/service_context.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <memory>
#include <optional>

namespace demo {

class HttpFrontend;
class Router;

/// What to do instead of (or before) answering a path normally.
struct Fault {
    std::optional<int> status; // answer with this status and `body` instead of the real answer
    QByteArray body;
    int delayMs = 0;   // wait this long before answering
    bool drop = false; // close the connection without answering
    bool hang = false; // never answer (the connection stays open)
    int times = -1;    // requests it applies to before it is lifted; -1 until cleared

    static Fault answer(int status, const QByteArray& body = {});
    static Fault delay(int milliseconds);
    static Fault dropConnection();
    static Fault hangForever();
};

/// A request as the service received it.
struct RecordedRequest {
    QByteArray method;
    QString target;                        // path?query, without the leading slash
    QHash<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;
};

class DemoService : public QObject {
    Q_OBJECT
public:
    explicit DemoService(Seed seed = Seed::builtIn(), QObject* parent = nullptr);
    ~DemoService() override;

    /// Sizes, idle time and connection count a client may use, and the size of the request log. Applies to
    /// connections accepted afterwards; the log is trimmed at the next request.
    void setLimits(const ServiceLimits& limits);
    /// Starts listening; the port actually bound (useful with 0), or none when the address is taken.
    std::optional<quint16> listen(const QHostAddress& address, quint16 port);
    void close();

    void setTimeSource(TimeSource clock);
    QDateTime now() const;
    /// Loads the state from `path` when the file exists and writes it back after every change.
    /// False when the file exists but cannot be read as a state.
    bool useStateFile(const QString& path);
    /// Opens the admin path ("POST admin/notifications", header "X-Admin-Token"); empty closes it.
    void setAdminToken(const QString& token);
    /// What "GET ip" answers instead of the caller's address; empty restores the caller's address.
    void setPublicAddress(const QString& address);

    /// `path` is matched against "path?query" first, then against the path alone (no leading slash).
    void setFault(const QString& path, const Fault& fault);
    void clearFaults();

    /// The newest requests, as many as the limits keep.
    QList<RecordedRequest> requests() const { return m_requests; }
    void clearRequests() {
        m_requests.clear();
        m_recordedBytes = 0;
    }
    QList<ConnectionReport> connectionReports() const { return m_context.state.reports; }
    std::optional<UploadRecord> lastUpload() const { return m_context.lastUpload; }
    bool hasAccount(const QString& username) const;
    /// The account's 2FA secret in base32 (the pending one while setup is unverified); empty when none.
    QString totpSecret(const QString& username) const;
    /// See pushNotification in service_context.h.
    QList<int> pushNotification(const QString& username, const QJsonObject& fields);

signals:
    /// After each answer; the path carries no query, so nothing secret ends up in a log.
    void answered(const QByteArray& method, const QString& path, int status);

private:
    void onRequest(const HttpRequest& request, const QPointer<QTcpSocket>& socket);
    void answer(const HttpRequest& request, const QPointer<QTcpSocket>& socket, const std::optional<Fault>& fault);
    std::optional<Fault> takeFault(const HttpRequest& request);
    void saveState();

    ServiceContext m_context;
    std::unique_ptr<Router> m_router;
    HttpFrontend* m_frontend = nullptr;
    QHash<QString, Fault> m_faults;
    QList<RecordedRequest> m_requests;
    qint64 m_recordedBytes = 0;
    std::shared_ptr<ServiceLimits> m_limits = std::make_shared<ServiceLimits>();
    QString m_stateFile;
};

} // namespace demo
