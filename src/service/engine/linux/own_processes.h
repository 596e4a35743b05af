#pragma once
// The client's user's running processes of given programs, for the tunnel helper to move outside the tunnel. The
// client finds them because it may read its own processes' executables; the helper, which lacks the right to read
// other users' (CAP_SYS_PTRACE), only checks that each one it is given is wholly the caller's.

#include <QList>
#include <QStringList>

/// Processes of this user (other than this one) whose executable, links resolved, is one of `executables`.
QList<qint64> ownProcessesRunning(const QStringList& executables);
