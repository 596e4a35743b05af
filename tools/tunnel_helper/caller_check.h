#pragma once
// Who is on the other end of a connection, from the kernel (SO_PEERCRED, SO_PEERGROUPS), not from anything the
// caller says. File modes on the socket are only a first fence.

#include <QString>

#include <functional>
#include <optional>
#include <sys/socket.h>
#include <sys/types.h>
#include <vector>

/// The group's id for a name or a numeric id; nothing when there is no such group.
std::optional<gid_t> resolveGroup(const QString& group);

/// Reads the peer's supplementary groups through `get` (getsockopt SO_PEERGROUPS: 0, or -1 with errno set),
/// growing the buffer once on ERANGE. Any other failure gives no groups at all, never an unfilled buffer.
std::vector<gid_t> readPeerGroups(const std::function<int(gid_t* groups, socklen_t* size)>& get);

/// Empty when the peer of `fd` is root or belongs to `allowed` (primary or supplementary); otherwise the reason.
QString checkCaller(int fd, std::optional<gid_t> allowed, const QString& groupName);
