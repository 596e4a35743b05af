/*
 * Ends a process tree forcibly by starting taskkill; true only means taskkill was started.
 */
#include "platform/process_kill.h"

#include <QProcess>

bool killProcess(qint64 pid) {
    return QProcess::startDetached(QStringLiteral("taskkill"), {QStringLiteral("/PID"), QString::number(pid),
                                                                QStringLiteral("/T"), QStringLiteral("/F")});
}
