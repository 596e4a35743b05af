#pragma once
// What keeps one client from exhausting the demo service: a listening socket that refuses connections past a
// maximum and watches each one it accepts for a header section or a body over its limit (answered 431 or 413
// and closed before Qt HttpServer holds it all in memory) and for idleness (closed).

#include <QTcpServer>

#include <memory>

namespace demo {

struct ServiceLimits {
    qint64 maxHeaderBytes = 64 * 1024;
    qint64 maxBodyBytes = 8 * 1024 * 1024;
    int idleTimeoutMs = 30000; // no byte either way for this long closes the connection
    int maxConnections = 256;
    int maxRecordedRequests = 500;              // the request log keeps the newest ones
    qint64 maxRecordedBytes = 16 * 1024 * 1024; // bodies in the request log, at most
};

class GuardedTcpServer final : public QTcpServer {
    Q_OBJECT
public:
    explicit GuardedTcpServer(std::shared_ptr<const ServiceLimits> limits, QObject* parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    std::shared_ptr<const ServiceLimits> m_limits;
    int m_open = 0;
};

} // namespace demo
