// One copy per user: the first start holds a lock on a file in the user's runtime folder and listens on a local
// socket beside it; a later start finds the lock taken, asks through the socket for the window, and ends.
// The lock is the kernel's (flock): it goes with the process that held it, however that ended, and taking it
// writes nothing, so no disk wait stands before the first frame.
#include "host_platform.h"

#include "app/main_window.h"
#include "core/event_loop_sleep.h"
#include "core/log.h"

#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int connectAttempts = 10;
constexpr std::chrono::milliseconds connectLimit{500};
constexpr std::chrono::milliseconds retryGap{200};
constexpr std::chrono::milliseconds answerLimit{3000};
const QByteArray raiseRequest = QByteArrayLiteral("raise\n");

QString runtimeFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::temp().filePath(QStringLiteral("korvanevpn-%1").arg(::getuid()));
    QDir().mkpath(folder);
    return folder;
}

/// An exclusive lock on a file, held until this goes or the process ends.
class HeldLock {
public:
    explicit HeldLock(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {}
    ~HeldLock() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    bool tryLock() { return m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0; }

private:
    int m_fd;
};

class LocalInstanceGuard final : public InstanceGuard {
public:
    LocalInstanceGuard()
        : m_folder(runtimeFolder()), m_lock(QDir(m_folder).filePath(QStringLiteral("KorvaneVPN.lock"))),
          m_socketPath(QDir(m_folder).filePath(QStringLiteral("KorvaneVPN.socket"))) {}

    QCoro::Task<bool> handOffToRunningCopy() override {
        if (m_lock.tryLock()) {
            listen();
            co_return false;
        }
        const QByteArray answer = co_await askRunningCopy();
        if (answer == "raised")
            logEvent("Host", QStringLiteral("KorvaneVPN is already running; its window was brought forward"));
        else if (answer == "hidden")
            logEvent("Host", QStringLiteral("KorvaneVPN is already running; its window is hidden and stays so"));
        else
            logEvent("Host", QStringLiteral("KorvaneVPN is already running; it did not answer"));
        co_return true;
    }

    void serve(MainWindow& window) override {
        m_window = &window;
        if (m_raiseWaiting) {
            m_raiseWaiting = false;
            window.bringToFront();
        }
    }

private:
    void listen() {
        QLocalServer::removeServer(m_socketPath);
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        if (!m_server.listen(m_socketPath)) {
            logEvent("Host", QStringLiteral("Later starts cannot reach this copy: %1").arg(m_server.errorString()));
            return;
        }
        QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] {
            while (QLocalSocket* peer = m_server.nextPendingConnection())
                answer(peer);
        });
    }

    void answer(QLocalSocket* peer) {
        QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        QObject::connect(peer, &QLocalSocket::readyRead, peer, [this, peer] {
            if (!peer->canReadLine())
                return;
            if (peer->readLine() != raiseRequest) {
                peer->disconnectFromServer();
                return;
            }
            QByteArray reply = "raised\n";
            if (!m_window) {
                m_raiseWaiting = true; // the window is still being built
            } else if (m_window->bringToFront() == MainWindow::Forward::leftHidden) {
                reply = "hidden\n";
            }
            logEvent("Host", QStringLiteral("A later start asked for the window: %1").arg(reply.trimmed()));
            peer->write(reply);
            peer->flush();
            peer->disconnectFromServer();
        });
    }

    QCoro::Task<QByteArray> askRunningCopy() {
        QLocalSocket socket;
        // The running copy may be between taking the lock and listening.
        for (int attempt = 0; attempt < connectAttempts; ++attempt) {
            socket.connectToServer(m_socketPath);
            if (socket.state() == QLocalSocket::ConnectedState ||
                co_await qCoro(&socket, &QLocalSocket::connected, connectLimit))
                break;
            socket.abort();
            co_await sleepOnEventLoop(retryGap);
        }
        if (socket.state() != QLocalSocket::ConnectedState)
            co_return QByteArray();
        socket.write(raiseRequest);
        socket.flush();
        const QDeadlineTimer deadline(answerLimit);
        while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
            if (!co_await qCoro(&socket, &QLocalSocket::readyRead, std::chrono::milliseconds(deadline.remainingTime())))
                break;
        }
        co_return socket.readLine().trimmed();
    }

    QString m_folder;
    HeldLock m_lock;
    QString m_socketPath;
    QLocalServer m_server;
    QPointer<MainWindow> m_window;
    bool m_raiseWaiting = false;
};

} // namespace

std::unique_ptr<InstanceGuard> makeInstanceGuard() {
    return std::make_unique<LocalInstanceGuard>();
}
