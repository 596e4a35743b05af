#pragma once
// Who is on the other end of a connection, from the kernel (SO_PEERCRED, SO_PEERGROUPS), not from anything the
// caller says. File modes on the socket are only a first fence.

#include <QString>

#include <optional>
#include <sys/types.h>

/// The group's id for a name or a numeric id; nothing when there is no such group.
std::optional<gid_t> resolveGroup(const QString& group);

/// Empty when the peer of `fd` is root or belongs to `allowed` (primary or supplementary); otherwise the reason.
QString checkCaller(int fd, std::optional<gid_t> allowed, const QString& groupName);
