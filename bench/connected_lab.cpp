/*
 * Brings the lab up by running connected_lab.sh "up" under bash with a fresh temporary directory,
 * then reads the namespace, socket, token, server JSON and helper pid from files the script left
 * there. The destructor runs the script's "down" step with the same helper path, unless the script
 * reported that namespaces are unavailable.
 */
#include "connected_lab.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

// Each script run gets 120 s; past that it is killed and counts as -1.
constexpr int labLimitMs = 120000;

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

/// connected_lab.sh with `arguments`; its exit code, -1 when it did not end in time. Its output goes to `log`.
int runScript(const QStringList& arguments, QByteArray* log) {
    QProcess script;
    // Merged, so the log carries stderr as well as stdout for the reason.
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"), QStringList{QStringLiteral(KORVANE_CONNECTED_LAB_SCRIPT)} + arguments);
    if (!script.waitForFinished(labLimitMs)) {
        script.kill();
        script.waitForFinished();
        return -1;
    }
    *log = script.readAll();
    // A crashed script also yields -1, never a stray exit code.
    return script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
}

} // namespace

std::unique_ptr<ConnectedLab> ConnectedLab::start(QString* reason, bool* unavailable) {
    std::unique_ptr<ConnectedLab> lab(new ConnectedLab);
    QByteArray log;
    const int code = runScript({QStringLiteral("up"), QStringLiteral(KORVANE_TUNNEL_HELPER_EXECUTABLE),
                                QStringLiteral(KORVANE_DEMO_SERVICE_EXECUTABLE), lab->m_out.path()},
                               &log);
    *unavailable = code == 77;
    // Exit code 77 means nothing came up; any other failure, a timeout included, may leave parts
    // behind, so cleanup stays on.
    lab->m_cleanUp = !*unavailable;
    if (code != 0) {
        *reason = QString::fromUtf8(log.trimmed());
        return nullptr; // the destructor takes down whatever part of the lab came up
    }
    // A missing file reads as empty, so a field is empty, or the pid 0.
    lab->m_namespace = QString::fromUtf8(readFile(lab->m_out.filePath(QStringLiteral("namespace"))));
    lab->m_socket = QString::fromUtf8(readFile(lab->m_out.filePath(QStringLiteral("socket"))));
    lab->m_token = QString::fromUtf8(readFile(lab->m_out.filePath(QStringLiteral("token"))));
    lab->m_serverJson = readFile(lab->m_out.filePath(QStringLiteral("server.json")));
    lab->m_helperPid = readFile(lab->m_out.filePath(QStringLiteral("helper.pid"))).toLongLong();
    return lab;
}

ConnectedLab::~ConnectedLab() {
    QByteArray log;
    if (m_cleanUp && runScript({QStringLiteral("down"), QStringLiteral(KORVANE_TUNNEL_HELPER_EXECUTABLE)}, &log) != 0)
        qWarning("the lab did not come down cleanly: %s", log.constData());
}

qint64 ConnectedLab::wireguardGoPid() const {
    QProcess pids;
    pids.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("pids"), m_namespace});
    pids.waitForFinished();
    // Each line of ip's output is one pid; readFile trims, so comm's trailing newline does not
    // spoil the match.
    for (const QByteArray& pid : pids.readAllStandardOutput().split('\n')) {
        if (!pid.isEmpty() && readFile(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid))) == "wireguard-go")
            return pid.toLongLong();
    }
    // Also reached when ip fails or prints nothing.
    return 0;
}
