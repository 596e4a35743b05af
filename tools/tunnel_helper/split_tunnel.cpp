/*
 * Keeps each user's exclusions in memory and mirrors those with programs as cgroup v2 folders
 * named uid-<uid> under the configured folder, together with one ip rule per address family at
 * kRulePriority. set() and clear() only record cgroups no longer needed in m_retired.
 * removeRetired() deletes those cgroups later, once the caller has loaded a firewall that no
 * longer names them. The cgroup mount is looked up from mountinfo on first need and then
 * remembered. cgroupMatches() and ranges() go through users in uid order, so the same exclusions
 * always give the same lists.
 */
#include "split_tunnel.h"

#include "command_runner.h"

#include <QDir>
#include <QFile>
#include <QtDebug>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

/// Where nft looks up `socket cgroupv2` paths.
const QString kNftCgroupBase = QStringLiteral("/sys/fs/cgroup");

/// mountinfo escapes blanks and backslashes as three octal digits.
QString unescapeMountField(const QByteArray& field) {
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Needs three characters after the backslash. Example: a mount point written as
        // "/mnt/a\040b" becomes "/mnt/a b". A backslash not followed by three octal digits is kept
        // as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return QFile::decodeName(out);
}

int depthOf(const QString& path) {
    // Example: "/" gives 0 and "/a/b" gives 2.
    return static_cast<int>(path.split(QLatin1Char('/'), Qt::SkipEmptyParts).size());
}

/// Every id (real, effective, saved, filesystem) of the process is `uid`: a set-user-id program run by the user is
/// not the user's to move.
bool ownedOnlyBy(const QString& pidDir, uid_t uid) {
    QFile status(pidDir + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        // The Uid line holds exactly four ids, and every one must parse and equal `uid`. A missing
        // process, an unreadable status file or a missing Uid line all give false.
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        return ids.size() == 4 && std::all_of(ids.begin(), ids.end(), [uid](const QByteArray& id) {
                   bool ok = false;
                   return id.toUInt(&ok) == uid && ok;
               });
    }
    return false;
}

/// Writes one process id to a cgroup's cgroup.procs; errno's text on failure.
QString writePid(const QString& cgroupDir, pid_t pid) {
    const QByteArray path = QFile::encodeName(cgroupDir + QStringLiteral("/cgroup.procs"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const QByteArray text = QByteArray::number(pid);
    // A short write counts as a failure. errno is saved before close(), which may change it.
    const bool written = ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size();
    const int writeError = errno;
    ::close(fd);
    return written ? QString() : QString::fromLocal8Bit(std::strerror(writeError));
}

} // namespace

std::optional<CgroupMount> findCgroupMount(const QString& mountInfoPath) {
    QFile file(mountInfoPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // "<id> <parent> <dev> <root> <mount point> <options> [optional...] - <type> <source> <super options>"
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf("-");
        // The filesystem type is the field after the lone "-", because the optional fields before
        // it vary in number. Only the first cgroup2 mount listed is used.
        if (fields.size() < 5 || separator < 0 || separator + 1 >= fields.size() || fields[separator + 1] != "cgroup2")
            continue;
        // Field 4 is the mount point and field 3 is the mount's root within the tree.
        return CgroupMount{unescapeMountField(fields[4]), unescapeMountField(fields[3])};
    }
    return std::nullopt;
}

SplitTunnel::SplitTunnel(CommandRunner& runner, QString cgroupName)
    : m_runner(runner), m_cgroupName(std::move(cgroupName)) {}

QString SplitTunnel::parentDir() const {
    return m_mount ? m_mount->mountPoint + QLatin1Char('/') + m_cgroupName : QString();
}

QString SplitTunnel::cgroupDir(uid_t uid) const {
    return parentDir() + QStringLiteral("/uid-%1").arg(uid);
}

QList<SplitCgroupMatch> SplitTunnel::cgroupMatches() const {
    QList<SplitCgroupMatch> matches;
    if (!m_mount)
        return matches;
    QList<uid_t> uids = m_users.keys();
    std::sort(uids.begin(), uids.end());
    // The two extra levels are the configured folder and uid-<uid>. Example: with root "/" a match
    // is at level 2; with root "/a" it is at level 3.
    const int level = depthOf(m_mount->root) + 2;
    for (const uid_t uid : uids)
        if (!m_users.value(uid).apps.isEmpty())
            matches << SplitCgroupMatch{QDir(kNftCgroupBase).relativeFilePath(cgroupDir(uid)), level};
    return matches;
}

QList<IpRange> SplitTunnel::ranges() const {
    QList<uid_t> uids = m_users.keys();
    std::sort(uids.begin(), uids.end());
    QList<IpRange> all;
    for (const uid_t uid : uids)
        for (const IpRange& range : m_users.value(uid).ranges)
            if (!all.contains(range))
                all << range;
    return all;
}

SplitTunnel::Applied SplitTunnel::set(uid_t uid, const SplitTunnelRequest& request) {
    if (request.apps.isEmpty() && request.ranges.isEmpty()) {
        // An empty request forgets the user. It is retired only when it was known; removeCgroup
        // later treats a folder that was never made as already gone.
        if (m_users.remove(uid) > 0)
            m_retired << uid;
        return {};
    }
    if (!request.apps.isEmpty()) {
        // Looked up only when first needed; a failed lookup is tried again on the next call.
        if (!m_mount)
            m_mount = findCgroupMount();
        if (!m_mount)
            return {QStringLiteral("excluded programs need cgroup v2, and it is not mounted")};
        // nft finds a cgroup by its path below /sys/fs/cgroup, so the tree has to be reachable there.
        if (!m_mount->mountPoint.startsWith(kNftCgroupBase))
            return {QStringLiteral("excluded programs need cgroup v2 under %1 (it is at %2)")
                        .arg(kNftCgroupBase, m_mount->mountPoint)};
        if (!QDir().mkpath(cgroupDir(uid)))
            return {QStringLiteral("the cgroup %1 cannot be made (the service makes %2 before the helper starts)")
                        .arg(cgroupDir(uid), parentDir())};
        // Cancels a pending retirement, so removeRetired does not delete a cgroup that is in use
        // again.
        m_retired.removeAll(uid);
    } else if (m_users.value(uid).apps.size() > 0) {
        m_retired << uid;
    }
    m_users.insert(uid, Exclusion{request.apps, request.ranges});
    // Processes are moved only after the exclusion is stored; with no programs the count is 0.
    return {QString(), request.apps.isEmpty() ? 0 : moveOwn(uid, request.pids)};
}

int SplitTunnel::moveOwn(uid_t uid, const QList<qint64>& pids) {
    int moved = 0;
    for (const qint64 pid : pids) {
        // The status file is readable without any privilege, unlike the executable's link.
        if (!ownedOnlyBy(QStringLiteral("/proc/%1").arg(pid), uid)) {
            qWarning().noquote() << "[Helper] Process" << pid << "is not wholly uid" << uid << "- not moved";
            continue;
        }
        const QString error = writePid(cgroupDir(uid), static_cast<pid_t>(pid));
        if (error.isEmpty())
            ++moved;
        else
            qWarning().noquote() << "[Helper] Process" << pid << "not moved outside the tunnel:" << error;
    }
    if (moved > 0)
        qInfo().noquote() << "[Helper] Moved" << moved << "running processes of uid" << uid << "outside the tunnel";
    return moved;
}

QString SplitTunnel::join(uid_t uid, pid_t pid) {
    // Joining works only for a user whose current exclusions name programs, so a user with only
    // ranges has no cgroup to join.
    if (m_users.value(uid).apps.isEmpty())
        return QStringLiteral("split tunnelling of programs is not set up for this user");
    if (!ownedOnlyBy(QStringLiteral("/proc/%1").arg(pid), uid))
        return QStringLiteral("the calling process is not wholly the user's own");
    const QString error = writePid(cgroupDir(uid), pid);
    if (!error.isEmpty())
        return QStringLiteral("the process could not be moved outside the tunnel: ") + error;
    return QString();
}

bool SplitTunnel::removeCgroup(const QString& rootDir, const QString& dir) {
    const QByteArray path = QFile::encodeName(dir);
    // A process being moved out may still fork into the cgroup: move again until it is empty (bounded).
    for (int round = 0; round < 16; ++round) {
        QFile procs(dir + QStringLiteral("/cgroup.procs"));
        if (!procs.open(QIODevice::ReadOnly))
            return errno == ENOENT || !QFile::exists(dir);
        // Its processes go back to the tree's root: the cgroup they came from is not known any more.
        for (const QByteArray& pid : procs.readAll().split('\n'))
            if (!pid.isEmpty())
                writePid(rootDir, static_cast<pid_t>(pid.toInt()));
        // ENOENT means the folder went away in the meantime, which also counts as removed.
        if (::rmdir(path.constData()) == 0 || errno == ENOENT)
            return true;
    }
    return false;
}

void SplitTunnel::removeRetired() {
    if (!m_mount)
        return;
    for (const uid_t uid : std::as_const(m_retired))
        if (!m_users.contains(uid) || m_users.value(uid).apps.isEmpty())
            if (!removeCgroup(m_mount->mountPoint, cgroupDir(uid)))
                qWarning().noquote() << "[Helper] The cgroup" << cgroupDir(uid) << "could not be removed";
    m_retired.clear();
    // Made by the service before the helper started, the folder usually stays (the helper may not remove it).
    if (m_users.isEmpty())
        ::rmdir(QFile::encodeName(parentDir()).constData());
}

void SplitTunnel::clear() {
    // Users with ranges only have no cgroup, so only those with programs are retired.
    for (auto it = m_users.cbegin(); it != m_users.cend(); ++it)
        if (!it.value().apps.isEmpty())
            m_retired << it.key();
    m_users.clear();
}

QCoro::Task<> SplitTunnel::clearLeftovers() {
    if (!m_mount)
        m_mount = findCgroupMount();
    if (m_mount) {
        const QDir parent(parentDir());
        // Every uid-* folder is removed, not just the users known in m_users, because after a
        // crash the memory is empty.
        for (const QString& name : parent.entryList({QStringLiteral("uid-*")}, QDir::Dirs | QDir::NoDotAndDotDot))
            removeCgroup(m_mount->mountPoint, parent.filePath(name));
        ::rmdir(QFile::encodeName(parentDir()).constData());
    }
    m_users.clear();
    m_retired.clear();
    // Forced to true so deleteRules does not return early and also deletes rules left behind by an
    // earlier run.
    m_ruleInstalled = true;
    co_await deleteRules();
}

QCoro::Task<> SplitTunnel::deleteRules() {
    if (!m_ruleInstalled)
        co_return;
    m_ruleInstalled = false;
    for (const char* family : {"-4", "-6"}) {
        const QStringList arguments{QLatin1String(family), QStringLiteral("rule"), QStringLiteral("delete"),
                                    QStringLiteral("priority"), QString::number(kRulePriority)};
        // Each until none is left (also what a crashed run left).
        for (int guard = 0; guard < 16; ++guard)
            if (!(co_await m_runner.run(QStringLiteral("ip"), arguments)).ok())
                break;
    }
}

QCoro::Task<QString> SplitTunnel::syncRule(bool wanted) {
    if (!wanted) {
        co_await deleteRules();
        co_return QString();
    }
    if (m_ruleInstalled)
        co_return QString();
    // Set before adding, so a later deleteRules also removes a pair that was only half added.
    m_ruleInstalled = true;
    for (const char* family : {"-4", "-6"}) {
        const QStringList arguments{
            QLatin1String(family),      QStringLiteral("rule"),         QStringLiteral("add"),
            QStringLiteral("priority"), QString::number(kRulePriority), QStringLiteral("fwmark"),
            QString::number(kMark),     QStringLiteral("table"),        QStringLiteral("main")};
        const CommandResult result = co_await m_runner.run(QStringLiteral("ip"), arguments);
        if (!result.ok())
            co_return QStringLiteral("ip %1: %2").arg(arguments.join(QLatin1Char(' ')), result.reason());
    }
    co_return QString();
}

QCoro::Task<QString> SplitTunnel::leftovers() {
    QStringList left;
    for (const char* family : {"-4", "-6"}) {
        const QStringList arguments{QLatin1String(family), QStringLiteral("rule"), QStringLiteral("list"),
                                    QStringLiteral("priority"), QString::number(kRulePriority)};
        const CommandResult shown = co_await m_runner.run(QStringLiteral("ip"), arguments);
        // A failed listing also counts as a leftover, so a check that cannot run never reports the
        // rule as gone.
        if (!shown.ok() || !shown.out.trimmed().isEmpty())
            left << QStringLiteral("%1 split tunnel rule").arg(QLatin1String(family));
    }
    co_return left.join(QStringLiteral(", "));
}
