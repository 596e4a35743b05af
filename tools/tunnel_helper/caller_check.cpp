/*
 * Decides, from credentials the kernel supplies, whether a Unix-socket peer may use the helper.
 * checkCaller reads SO_PEERCRED and lets root through. Otherwise it compares the allowed group
 * with the peer's primary gid, then with the supplementary groups from readPeerGroups, which wraps
 * getsockopt SO_PEERGROUPS. resolveGroup turns the configured group into the gid checkCaller
 * takes.
 */
#include "caller_check.h"

#include <algorithm>
#include <cerrno>
#include <grp.h>
#include <sys/socket.h>

#include <vector>

std::optional<gid_t> resolveGroup(const QString& group) {
    bool numeric = false;
    // A numeric text is taken as the id without a lookup: "1000" gives 1000 even if no such group
    // exists.
    const uint id = group.toUInt(&numeric);
    if (numeric)
        return static_cast<gid_t>(id);
    const QByteArray name = group.toLocal8Bit();
    if (const struct group* entry = getgrnam(name.constData()))
        return entry->gr_gid;
    return std::nullopt;
}

std::vector<gid_t> readPeerGroups(const std::function<int(gid_t* groups, socklen_t* size)>& get) {
    std::vector<gid_t> groups(64);
    socklen_t size = static_cast<socklen_t>(groups.size() * sizeof(gid_t));
    // On ERANGE the call leaves in `size` the bytes needed: 100 groups with a 4-byte gid_t give
    // 400, so the retry gets a buffer of 100.
    if (get(groups.data(), &size) != 0) {
        if (errno != ERANGE)
            return {};
        groups.resize(size / sizeof(gid_t));
        size = static_cast<socklen_t>(groups.size() * sizeof(gid_t));
        if (get(groups.data(), &size) != 0)
            return {};
    }
    // Shrinks to what was actually filled; the min keeps a larger reported size from growing the
    // vector with unfilled entries.
    groups.resize(std::min<size_t>(groups.size(), size / sizeof(gid_t)));
    return groups;
}

QString checkCaller(int fd, std::optional<gid_t> allowed, const QString& groupName) {
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    // The length check rejects a reply that did not fill the whole structure.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof(credentials))
        return QStringLiteral("the caller's credentials could not be read");
    if (credentials.uid == 0)
        return QString();
    // With no allowed group, only root passes.
    if (allowed) {
        if (credentials.gid == *allowed)
            return QString();
        const std::vector<gid_t> groups = readPeerGroups(
            [fd](gid_t* list, socklen_t* size) { return getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, list, size); });
        for (const gid_t gid : groups)
            if (gid == *allowed)
                return QString();
    }
    return QStringLiteral("caller uid %1 is neither root nor a member of group %2").arg(credentials.uid).arg(groupName);
}
