/*
 * Starts a program detached from the client, but only after the program's own process has asked
 * the tunnel helper over a Unix socket to be moved, and reports why it did not run. launch checks
 * the executable and builds the socket address, the one-line JSON request and argv before forking,
 * because the forked side may only make async-signal-safe calls. An intermediate process starts a
 * new session and forks the grandchild that runs joinThenRun, and the client reaps the
 * intermediate at once. The grandchild writes at most one kind byte plus detail to a close-on-exec
 * pipe, which launch drains and turns into a message.
 */
#include "platform/linux/cgroup_app_launcher.h"

#include "core/tunnel_helper_protocol.h"

#include <QCoroSignal>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Protocol = TunnelHelperProtocol;

namespace {

// What the started process reports on its status pipe before it would run the program. Nothing at all (the pipe
// closed by exec) means the program runs.
constexpr char kNoHelper = 'C';
// Followed by up to 1024 bytes of whatever the helper answered, which launch parses as JSON for
// its error field.
constexpr char kHelperAnswer = 'H';
// Followed by the raw bytes of execv's errno as an int; launch decodes it only when exactly
// sizeof(int) bytes follow.
constexpr char kExecFailed = 'E';

/// Seconds the started process waits for the helper's answer: it is queued behind the helper's other requests.
constexpr int kHelperAnswerSeconds = 20;

// Writes the kind byte, then the detail, with no framing. The reader relies on the pipe reaching
// end of file after this single message, because every caller exits right after. Write failures
// are ignored, since the forked process has no other way to report.
void report(int fd, char kind, const char* text, size_t length) {
    (void)!::write(fd, &kind, 1);
    if (length > 0)
        (void)!::write(fd, text, length);
}

/// Runs in the forked process, where only async-signal-safe calls are allowed: everything is prepared before.
[[noreturn]] void joinThenRun(int statusFd, const sockaddr_un& helper, const char* request, size_t requestLength,
                              char* const argv[]) {
    // The client's own descriptors (its connection to the helper above all) must not live on in the program.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    // SOCK_CLOEXEC keeps this connection from passing into the program. A failed socket or connect
    // is reported as no helper.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&helper), sizeof(helper)) != 0) {
        report(statusFd, kNoHelper, nullptr, 0);
        ::_exit(127);
    }
    // The receive timeout bounds each read below. A helper that never answers ends the loop with n
    // < 0 and an empty or partial answer, which is reported instead of running the program.
    timeval limit{kHelperAnswerSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    // The answer is read until a newline appears or 1024 bytes are gathered, whichever comes
    // first. A short write of the request skips reading and leaves got at 0.
    char answer[1024];
    size_t got = 0;
    if (::write(fd, request, requestLength) == static_cast<ssize_t>(requestLength)) {
        while (got < sizeof(answer)) {
            const ssize_t n = ::read(fd, answer + got, sizeof(answer) - got);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
            if (std::memchr(answer, '\n', got))
                break;
        }
    }
    ::close(fd);
    static const char okReply[] = "{\"ok\":true}";
    // Only a reply that begins with exactly {"ok":true} lets the program run. For example, got = 0
    // (no answer) or a reply with "ok":false is passed back verbatim under kHelperAnswer.
    if (got < sizeof(okReply) - 1 || std::memcmp(answer, okReply, sizeof(okReply) - 1) != 0) {
        report(statusFd, kHelperAnswer, answer, got);
        ::_exit(127);
    }
    ::execv(argv[0], argv);
    // errno is copied before report, because report's writes could change it.
    const int error = errno;
    report(statusFd, kExecFailed, reinterpret_cast<const char*>(&error), sizeof(error));
    ::_exit(127);
}

} // namespace

CgroupAppLauncher::CgroupAppLauncher(QString helperSocket) : m_helperSocket(std::move(helperSocket)) {}

QCoro::Task<QString> CgroupAppLauncher::launch(QString executable) {
    const QFileInfo file(executable);
    // Only an absolute path to an existing executable file is accepted; execv does no PATH lookup.
    if (!file.isAbsolute() || !file.isFile() || !file.isExecutable())
        co_return tr("%1 is not a program that can be started.").arg(executable);

    const QByteArray socketPath = QFile::encodeName(m_helperSocket);
    sockaddr_un helper{};
    // sun_path needs room for a terminating zero, which the zeroed helper{} supplies, so a path
    // that fills it is refused.
    if (socketPath.size() >= static_cast<qsizetype>(sizeof(helper.sun_path)))
        co_return tr("Split tunnelling is not set up by the tunnel helper.");
    helper.sun_family = AF_UNIX;
    std::memcpy(helper.sun_path, socketPath.constData(), static_cast<size_t>(socketPath.size()));
    const QByteArray request =
        QByteArray("{\"command\":\"") + QByteArray(Protocol::Command::splitTunnelJoin.data()) + QByteArray("\"}\n");
    QByteArray path = QFile::encodeName(executable);
    // argv points into path, so path must stay alive until the fork below. The program gets no
    // arguments beyond its own path.
    char* const argv[] = {path.data(), nullptr};

    int status[2];
    // O_CLOEXEC on both ends is what lets a successful execv close the write end. The reader then
    // sees end of file with nothing said.
    if (::pipe2(status, O_CLOEXEC) != 0)
        co_return tr("%1 could not be started: %2").arg(executable, QString::fromLocal8Bit(std::strerror(errno)));
    const pid_t starter = ::fork();
    if (starter == 0) {
        // Detached: a session of its own, and a grandchild, so the program outlives the client and is not its child.
        ::close(status[0]);
        ::setsid();
        // The grandchild joins the helper and runs the program. The intermediate exits 1 only when
        // this fork failed, which launch reads as not started.
        const pid_t program = ::fork();
        if (program == 0)
            joinThenRun(status[1], helper, request.constData(), static_cast<size_t>(request.size()), argv);
        ::_exit(program < 0 ? 1 : 0);
    }
    ::close(status[1]);
    if (starter < 0) {
        ::close(status[0]);
        co_return tr("%1 could not be started: %2").arg(executable, QString::fromLocal8Bit(std::strerror(errno)));
    }
    // The intermediate process ends right after its fork.
    int starterStatus = 0;
    ::waitpid(starter, &starterStatus, 0);

    ::fcntl(status[0], F_SETFL, O_NONBLOCK);
    QByteArray said;
    // The notifier wakes the coroutine when the nonblocking pipe has data or is closed. Reading
    // goes on until end of file (every writer gone) or an error other than EAGAIN or EINTR.
    QSocketNotifier readable(status[0], QSocketNotifier::Read);
    for (;;) {
        char buffer[1100];
        const ssize_t n = ::read(status[0], buffer, sizeof(buffer));
        if (n > 0) {
            said.append(buffer, n);
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break;
        co_await qCoro(&readable, &QSocketNotifier::activated);
    }
    ::close(status[0]);

    // Checked only after the pipe is drained. A non-zero status means the second fork failed, so
    // nothing ran.
    if (!WIFEXITED(starterStatus) || WEXITSTATUS(starterStatus) != 0)
        co_return tr("%1 could not be started.").arg(executable);
    // No bytes at all means execv replaced the process and the program runs.
    if (said.isEmpty())
        co_return QString();
    const char kind = said.front();
    said.remove(0, 1);
    if (kind == kNoHelper)
        co_return tr("Split tunnelling is not set up by the tunnel helper: it is not running or not reachable.");
    // A kExecFailed message with any other length is not decoded here; it falls through to the
    // JSON parse below.
    if (kind == kExecFailed && said.size() == sizeof(int)) {
        int error = 0;
        std::memcpy(&error, said.constData(), sizeof(error));
        co_return tr("%1 could not be started: %2").arg(executable, QString::fromLocal8Bit(std::strerror(error)));
    }
    // For kHelperAnswer the bytes are the helper's reply line. A reply that is not a JSON object,
    // or has no error field, yields an empty reason.
    QString reason = QJsonDocument::fromJson(said.trimmed()).object().value(Protocol::Field::error).toString();
    if (reason.isEmpty())
        reason = tr("the tunnel helper gave no answer");
    const QString refusal =
        tr("%1 was not started, because it could not be kept outside the tunnel: %2").arg(executable, reason);
    co_return refusal;
}
