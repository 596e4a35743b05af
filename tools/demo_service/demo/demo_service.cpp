#include "demo/demo_service.h"

#include "demo/http_frontend.h"
#include "demo/router.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTcpServer>
#include <QTimer>

namespace demo {

Fault Fault::answer(int status, const QByteArray& body) {
    Fault fault;
    fault.status = status;
    fault.body = body;
    return fault;
}

Fault Fault::delay(int milliseconds) {
    Fault fault;
    fault.delayMs = milliseconds;
    return fault;
}

Fault Fault::dropConnection() {
    Fault fault;
    fault.drop = true;
    return fault;
}

Fault Fault::hangForever() {
    Fault fault;
    fault.hang = true;
    return fault;
}

// Every route group is registered against the same m_context. The default clock is the current UTC
// time until setTimeSource replaces it.
DemoService::DemoService(Seed seed, QObject* parent) : QObject(parent), m_router(std::make_unique<Router>()) {
    m_context.seed = std::move(seed);
    m_context.clock = [] { return QDateTime::currentDateTimeUtc(); };
    addAccountRoutes(*m_router, m_context);
    addSecurityRoutes(*m_router, m_context);
    addCatalogueRoutes(*m_router, m_context);
    addActivityRoutes(*m_router, m_context);
    m_frontend = new HttpFrontend(
        [this](const HttpRequest& request, QPointer<QTcpSocket> socket) { onRequest(request, socket); }, this);
}

DemoService::~DemoService() = default;

// Assigning through the pointer, rather than replacing it, keeps every server and guard that
// already shares this object pointed at the new values.
void DemoService::setLimits(const ServiceLimits& limits) {
    *m_limits = limits;
}

// Port 0 lets the system choose a port, which serverPort reads back. On failure the unique_ptr
// deletes the server; on success the frontend takes it over.
std::optional<quint16> DemoService::listen(const QHostAddress& address, quint16 port) {
    auto server = std::make_unique<GuardedTcpServer>(m_limits);
    if (!server->listen(address, port))
        return std::nullopt;
    const quint16 bound = server->serverPort();
    m_frontend->bind(server.release());
    return bound;
}

// This only stops listening; connections that are already open keep running.
void DemoService::close() {
    for (QTcpServer* server : m_frontend->servers())
        server->close();
}

void DemoService::setTimeSource(TimeSource clock) {
    m_context.clock = std::move(clock);
}

QDateTime DemoService::now() const {
    return m_context.now();
}

// The path is remembered before any reading, so saveState writes to it later even when loading
// returned false. A missing file keeps the seeded state and returns true.
bool DemoService::useStateFile(const QString& path) {
    m_stateFile = path;
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    // Unparsable text gives a non-object document, and the current state is left as it was.
    if (!document.isObject())
        return false;
    m_context.state = DemoState::fromJson(document.object());
    return true;
}

void DemoService::setAdminToken(const QString& token) {
    m_context.adminToken = token;
}

void DemoService::setPublicAddress(const QString& address) {
    m_context.publicAddress = address;
}

void DemoService::setFault(const QString& path, const Fault& fault) {
    // A leading slash is stripped because request paths arrive without one, so "/api/x" and
    // "api/x" name the same fault. Setting a fault again for a path replaces the old one.
    m_faults.insert(path.startsWith(QLatin1Char('/')) ? path.mid(1) : path, fault);
}

void DemoService::clearFaults() {
    m_faults.clear();
}

bool DemoService::hasAccount(const QString& username) const {
    return m_context.state.accountByLogin(username) != nullptr;
}

QString DemoService::totpSecret(const QString& username) const {
    const Account* account = m_context.state.accountByLogin(username);
    if (account == nullptr)
        return {};
    // The pending secret wins so tests can compute valid codes while setup is still unverified.
    return account->pendingTotpSecret.isEmpty() ? account->totpSecret : account->pendingTotpSecret;
}

QList<int> DemoService::pushNotification(const QString& username, const QJsonObject& fields) {
    const QList<int> ids = demo::pushNotification(m_context, username, fields);
    // Pushing changes the state outside any request, so it is saved here.
    saveState();
    return ids;
}

// A fault with times -1 or 0 is never counted down. With times = 2, the first match leaves 1 and
// the second reaches 0 and lifts it.
std::optional<Fault> DemoService::takeFault(const HttpRequest& request) {
    auto found = m_faults.find(request.target());
    if (found == m_faults.end())
        found = m_faults.find(request.path);
    if (found == m_faults.end())
        return std::nullopt;
    const Fault fault = found.value();
    if (found->times > 0 && --found->times == 0)
        m_faults.erase(found);
    return fault;
}

void DemoService::onRequest(const HttpRequest& request, const QPointer<QTcpSocket>& socket) {
    m_requests.append({request.method, request.target(), request.headers, request.body});
    m_recordedBytes += request.body.size();
    // The oldest entries are dropped until both the count and the byte total are within the
    // limits. A single body larger than maxRecordedBytes removes itself too, leaving the log
    // empty.
    while (!m_requests.isEmpty() &&
           (m_requests.size() > m_limits->maxRecordedRequests || m_recordedBytes > m_limits->maxRecordedBytes)) {
        m_recordedBytes -= m_requests.first().body.size();
        m_requests.removeFirst();
    }
    // The checks run in order: drop wins over hang, and hang over delay. A delay combined with a
    // status sends that status after the wait.
    const std::optional<Fault> fault = takeFault(request);
    if (fault && fault->drop) {
        if (socket)
            socket->abort();
        return;
    }
    if (fault && fault->hang)
        return;
    if (fault && fault->delayMs > 0) {
        // The lambda holds a copy of the QPointer, so send does nothing if the socket is gone by
        // then. Using this as the context stops the timer from firing after the service is
        // destroyed.
        QTimer::singleShot(fault->delayMs, this, [this, request, socket, fault] { answer(request, socket, fault); });
        return;
    }
    answer(request, socket, fault);
}

void DemoService::answer(const HttpRequest& request, const QPointer<QTcpSocket>& socket,
                         const std::optional<Fault>& fault) {
    // A fault answer skips the router, so nothing changes and nothing is saved.
    if (fault && fault->status) {
        HttpFrontend::send(socket, request, {*fault->status, "application/json", fault->body});
        emit answered(request.method, request.path, *fault->status);
        return;
    }
    const HttpReply reply = m_router->dispatch(request);
    HttpFrontend::send(socket, request, reply);
    emit answered(request.method, request.path, reply.status);
    // Listing notifications can mark them delivered, so those GETs save as well.
    if (request.method != "GET" || request.path.startsWith(QLatin1String("api/notifications")))
        saveState();
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
// leaves the previous state file intact.
void DemoService::saveState() {
    if (m_stateFile.isEmpty())
        return;
    QSaveFile file(m_stateFile);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(m_context.state.toJson()).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        qWarning("Could not write the demo service state to %s", qPrintable(m_stateFile));
        return;
    }
    // It holds password and PIN hashes and 2FA secrets: owner only.
    QFile::setPermissions(m_stateFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace demo
