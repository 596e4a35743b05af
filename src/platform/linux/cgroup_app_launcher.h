#pragma once
// Starts an excluded program on Linux inside the user's split-tunnelling cgroup. The program's process asks the
// tunnel helper to move it there before it runs (the helper moves the process on the other end of the socket, as
// the kernel names it), so its first packet already leaves outside the tunnel. It fails closed: a process the helper
// did not move never runs the program, and the user is told why.

#include "platform/excluded_app_launcher.h"

#include <QCoreApplication>
#include <QString>

class CgroupAppLauncher : public ExcludedAppLauncher {
    Q_DECLARE_TR_FUNCTIONS(CgroupAppLauncher)
public:
    /// `helperSocket`: the tunnel helper's socket (KORVANE_TUNNEL_HELPER_SOCKET or the default path).
    explicit CgroupAppLauncher(QString helperSocket);
    QCoro::Task<QString> launch(QString executable) override;

private:
    QString m_helperSocket;
};
