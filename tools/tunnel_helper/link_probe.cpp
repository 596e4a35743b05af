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

struct FileDescriptor {
    int fd;
    ~FileDescriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

constexpr std::chrono::milliseconds kAnswerLimit{500};

} // namespace

bool SystemLinkProbe::exists(const QString& name) const {
    return QFileInfo::exists(QStringLiteral("/sys/class/net/") + name);
}

quint64 SystemLinkProbe::counter(const QString& name, const char* which) const {
    QFile file(QStringLiteral("/sys/class/net/%1/statistics/%2").arg(name, QLatin1String(which)));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toULongLong() : 0;
}

QCoro::Task<std::optional<qint64>> SystemLinkProbe::userspaceHandshake(QString name) {
    const QByteArray path = QFile::encodeName(QStringLiteral("/var/run/wireguard/%1.sock").arg(name));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<size_t>(path.size()) >= sizeof address.sun_path)
        co_return std::nullopt;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const FileDescriptor socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
    if (socket.fd < 0 || ::connect(socket.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        co_return std::nullopt;
    static constexpr char request[] = "get=1\n\n";
    if (::send(socket.fd, request, sizeof request - 1, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof request - 1))
        co_return std::nullopt;
    QByteArray reply;
    QSocketNotifier readable(static_cast<qintptr>(socket.fd), QSocketNotifier::Read);
    while (!reply.endsWith("\n\n")) {
        char buffer[4096];
        const ssize_t got = ::recv(socket.fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            reply.append(buffer, got);
            continue;
        }
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            break;
        if (!co_await qCoro(&readable, &QSocketNotifier::activated, kAnswerLimit))
            co_return std::nullopt;
    }
    co_return handshakeFromUapi(reply);
}

std::optional<qint64> handshakeFromUapi(const QByteArray& reply) {
    std::optional<qint64> latest;
    bool answered = false;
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
    return latest.value_or(0);
}
