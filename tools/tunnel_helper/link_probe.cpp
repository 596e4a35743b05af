/*
 * Answers the probe's questions from sysfs and from the per-interface control socket under
 * /var/run/wireguard. uapiExchange sends one request and collects the reply up to a blank line,
 * waiting through QSocketNotifier, with each wait limited to 500 ms. userspaceHandshake and
 * userspaceSet wrap it, and the two parsers read the reply's key=value lines.
 */
#include "link_probe.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <QCoroSignal>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Closes on scope exit, so every co_return in uapiExchange releases the socket.
struct FileDescriptor {
    int fd;
    ~FileDescriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

constexpr std::chrono::milliseconds kAnswerLimit{500};

/// One request on wireguard-go's control socket and its whole reply (up to the blank line); nothing when the
/// socket is not there or does not answer in time. Never blocks: the socket is non-blocking and waits go through
/// the event loop.
QCoro::Task<std::optional<QByteArray>> uapiExchange(QString name, QByteArray request) {
    const QByteArray path = QFile::encodeName(QStringLiteral("/var/run/wireguard/%1.sock").arg(name));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zero-initialised, so copying without the terminator relies on at least one
    // zero byte left at the end; a path that would fill sun_path exactly is refused.
    if (static_cast<size_t>(path.size()) >= sizeof address.sun_path)
        co_return std::nullopt;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const FileDescriptor socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
    if (socket.fd < 0 || ::connect(socket.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        co_return std::nullopt;
    QSocketNotifier writable(static_cast<qintptr>(socket.fd), QSocketNotifier::Write);
    for (qsizetype sent = 0; sent < request.size();) {
        const ssize_t put =
            ::send(socket.fd, request.constData() + sent, static_cast<size_t>(request.size() - sent), MSG_NOSIGNAL);
        if (put > 0) {
            sent += put;
            continue;
        }
        // A send of zero bytes also falls through to the wait, like EAGAIN.
        if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            co_return std::nullopt;
        // The limit applies to each wait, not to the whole exchange.
        if (!co_await qCoro(&writable, &QSocketNotifier::activated, kAnswerLimit))
            co_return std::nullopt;
    }
    // Stops the write notifier from firing while the read loop waits.
    writable.setEnabled(false);
    QByteArray reply;
    QSocketNotifier readable(static_cast<qintptr>(socket.fd), QSocketNotifier::Read);
    while (!reply.endsWith("\n\n")) {
        char buffer[4096];
        const ssize_t got = ::recv(socket.fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            reply.append(buffer, got);
            continue;
        }
        // End of stream or a hard error ends the loop with whatever arrived, which may lack the
        // closing blank line; the parsers then find no errno and report nothing or "missing".
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            break;
        if (!co_await qCoro(&readable, &QSocketNotifier::activated, kAnswerLimit))
            co_return std::nullopt;
    }
    co_return reply;
}

} // namespace

bool SystemLinkProbe::exists(const QString& name) const {
    return QFileInfo::exists(QStringLiteral("/sys/class/net/") + name);
}

quint64 SystemLinkProbe::counter(const QString& name, const char* which) const {
    QFile file(QStringLiteral("/sys/class/net/%1/statistics/%2").arg(name, QLatin1String(which)));
    // A counter that cannot be opened reads as 0, as does text that is not a number.
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toULongLong() : 0;
}

QCoro::Task<std::optional<qint64>> SystemLinkProbe::userspaceHandshake(QString name) {
    const std::optional<QByteArray> reply = co_await uapiExchange(name, QByteArrayLiteral("get=1\n\n"));
    co_return reply ? handshakeFromUapi(*reply) : std::nullopt;
}

QCoro::Task<QString> SystemLinkProbe::userspaceSet(QString name, QByteArray request) {
    const std::optional<QByteArray> reply = co_await uapiExchange(name, request);
    if (!reply)
        co_return QStringLiteral("wireguard-go's control socket for %1 did not answer").arg(name);
    const std::optional<int> error = errnoFromUapi(*reply);
    // Only an explicit errno=0 counts as accepted; a reply without an errno line is reported as
    // "missing".
    if (error && *error == 0)
        co_return QString();
    co_return QStringLiteral("wireguard-go refused the configuration (errno %1)")
        .arg(error ? QString::number(*error) : QStringLiteral("missing"));
}

std::optional<qint64> handshakeFromUapi(const QByteArray& reply) {
    std::optional<qint64> latest;
    bool answered = false;
    // Example: "last_handshake_time_sec=0\nerrno=0\n\n" gives 0, while the same reply without the
    // errno line gives nothing. With several peers the last handshake line wins.
    for (const QByteArray& line : reply.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals);
        const QByteArray value = line.mid(equals + 1);
        if (key == "last_handshake_time_sec")
            latest = value.toLongLong();
        else if (key == "errno")
            answered = value == "0";
    }
    if (!answered)
        return std::nullopt;
    // errno=0 with no handshake line at all reads as 0, "none yet".
    return latest.value_or(0);
}

std::optional<int> errnoFromUapi(const QByteArray& reply) {
    for (const QByteArray& line : reply.split('\n')) {
        if (line.startsWith("errno=")) {
            bool ok = false;
            // mid(6) skips "errno="; the first errno line decides, and a value that is not a
            // number gives nothing.
            const int value = line.mid(6).toInt(&ok);
            return ok ? std::optional<int>(value) : std::nullopt;
        }
    }
    return std::nullopt;
}
