#pragma once
// Split tunnelling on the helper's side: per user, the programs and address ranges that leave outside the tunnel.
// Each user with excluded programs gets a cgroup (v2) of its own, `<cgroup root>/korvane-split/uid-<uid>`; the
// firewall marks the packets of sockets made in it, and packets to the excluded ranges, and one ip rule sends marked
// packets to the main table. A user's processes get into its cgroup only through the helper: the running processes
// of the excluded programs when the exclusions are set (named by the caller, which can read its own processes'
// executables; moved only when every user id of the process is the caller's), or by asking over the socket, where
// the process moved is the connection's own peer as the kernel names it. The user and the cgroup always come from
// the kernel's credentials, so a member of the helper's group cannot exempt another user's process.

#include "helper_request.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <sys/types.h>

class CommandRunner;

/// One `socket cgroupv2` match: the path nft resolves (below /sys/fs/cgroup) and the cgroup's level in the tree.
struct SplitCgroupMatch {
    QString nftPath;
    int level = 0;
    bool operator==(const SplitCgroupMatch&) const = default;
};

/// Where the cgroup v2 tree is mounted, from /proc/self/mountinfo.
struct CgroupMount {
    QString mountPoint;
    /// The mount's root within the tree ("/" unless a sub-tree is mounted): levels count from the tree's root.
    QString root;
};
std::optional<CgroupMount> findCgroupMount(const QString& mountInfoPath = QStringLiteral("/proc/self/mountinfo"));

class SplitTunnel {
public:
    /// The mark on excluded packets, and the priority of the rule that sends them to the main table (before the
    /// tunnel's own two rules).
    static constexpr int kMark = 0x4b58;
    static constexpr int kRulePriority = 0x4b55;

    /// `cgroupName`: the folder below the cgroup v2 root that holds one cgroup per user.
    SplitTunnel(CommandRunner& runner, QString cgroupName);

    struct Applied {
        QString error;
        int moved = 0;
    };
    /// Takes the user's new exclusions: makes its cgroup when it has programs and moves the named processes that
    /// are wholly that user's into it. A cgroup no longer needed is removed by removeRetired().
    Applied set(uid_t uid, const SplitTunnelRequest& request);
    /// Moves process `pid` of user `uid` (both from the kernel) into that user's cgroup. Error text or empty.
    QString join(uid_t uid, pid_t pid);
    /// Removes the cgroups set() no longer needs; call once the firewall no longer names them.
    void removeRetired();
    /// Forgets every user's exclusions; removeRetired() then removes their cgroups.
    void clear();
    /// Removes every cgroup of ours on the machine and the rule, whoever made them (a crashed run).
    QCoro::Task<> clearLeftovers();

    bool active() const { return !m_users.isEmpty(); }
    QList<SplitCgroupMatch> cgroupMatches() const;
    /// Every user's ranges, once each.
    QList<IpRange> ranges() const;

    /// Adds or removes the rule for the mark: wanted while a tunnel is up with exclusions. Error text or empty.
    QCoro::Task<QString> syncRule(bool wanted);
    /// The rule when it is still in the kernel, for the tear-down's check; empty when gone.
    QCoro::Task<QString> leftovers();

private:
    struct Exclusion {
        QStringList apps;
        QList<IpRange> ranges;
    };
    QString cgroupDir(uid_t uid) const;
    QString parentDir() const;
    /// Moves every process out of `dir` to the tree's root, then removes it.
    static bool removeCgroup(const QString& rootDir, const QString& dir);
    int moveOwn(uid_t uid, const QList<qint64>& pids);
    QCoro::Task<> deleteRules();

    CommandRunner& m_runner;
    QString m_cgroupName;
    std::optional<CgroupMount> m_mount;
    QHash<uid_t, Exclusion> m_users;
    QList<uid_t> m_retired;
    bool m_ruleInstalled = false;
};
