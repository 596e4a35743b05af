#include "service/wireguard/elevated_script.h"

#include "service/wireguard/batch_quoting.h"
#include "service/wireguard/kill_switch_scripts.h"
#include "service/wireguard/tunnel_names.h"

#include <QStringList>

namespace {

QStringList echoBlock(const QStringList& scriptLines, const QString& target) {
    QStringList block{QStringLiteral("("), QStringLiteral("echo @echo off")};
    for (qsizetype i = 1; i < scriptLines.size(); ++i)
        block << QStringLiteral("echo ") + ElevatedScript::echoEscaped(scriptLines.at(i));
    block << QStringLiteral(") > ") + BatchQuoting::quoted(target);
    return block;
}

QString taskCreateLine(QLatin1StringView task, const QString& script, const QString& log) {
    // The trigger (once, at 00:00 today) is already past: the task only runs when started on demand. In /TR
    // the \" pairs end cmd's quoting, so the script path between them is escaped as text outside quotes.
    return QStringLiteral("schtasks /Create /F /TN \"%1\" /RU SYSTEM /RL HIGHEST /SC ONCE /ST 00:00 "
                          "/TR \"\\\"%2\\\"\" >> %3 2>&1")
        .arg(task, BatchQuoting::escaped(script), BatchQuoting::quoted(log));
}

QString taskGrantLine(QLatin1StringView task, const QString& log) {
    // Read and execute lets interactive users start the task, not change what it runs.
    return QStringLiteral("icacls \"C:\\Windows\\System32\\Tasks\\%1\" /grant:r *S-1-5-4:RX >> %2 2>&1")
        .arg(task, BatchQuoting::quoted(log));
}

} // namespace

namespace ElevatedScript {

QString echoEscaped(const QString& line) {
    return BatchQuoting::escaped(line);
}

QString build(const ElevatedScriptPaths& p) {
    const QString log = p.log;
    const auto q = &BatchQuoting::quoted;
    QStringList lines;
    lines << QStringLiteral("@echo off")
          << QStringLiteral("echo [%date% %time%] Starting elevated connect > %1").arg(q(log))
          << QStringLiteral("if not exist %1 mkdir %1").arg(q(p.confDir))
          << QStringLiteral("copy /Y %1 %2 >nul").arg(q(p.pending), q(p.conf))
          << QStringLiteral("%1 /uninstalltunnelservice %2 2>nul").arg(q(p.wireguardExe), q(TunnelNames::tunnel))
          << QStringLiteral("ping 127.0.0.1 -n 2 >nul")
          << QStringLiteral("%1 /installtunnelservice %2 >> %3 2>&1").arg(q(p.wireguardExe), q(p.conf), q(log))
          << QStringLiteral("echo installtunnelservice exit=%errorlevel% >> %1").arg(q(log))
          << QStringLiteral("ping 127.0.0.1 -n 2 >nul")
          << QStringLiteral("sc sdset %1 D:^(A;;CCLCSWRPWPDTLOCRRC;;;SY^)^(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA^)"
                            "^(A;;CCLCSWRPWPDTLOCRRC;;;IU^) >> %2 2>&1")
                 .arg(q(TunnelNames::service), q(log))
          << QStringLiteral("echo sc_sdset exit=%errorlevel% >> %1").arg(q(log))
          << QStringLiteral("icacls %1 /grant *S-1-5-4:^(OI^)^(CI^)M /T >> %2 2>&1").arg(q(p.confDir), q(log))
          << QStringLiteral("echo icacls exit=%errorlevel% >> %1").arg(q(log))
          // A user can create the data folder first as a junction to any folder; the rights set below would then
          // land on that folder. A junction is removed (not what it points to) and a real folder made.
          << QStringLiteral("fsutil reparsepoint query %1 >nul 2>&1").arg(q(p.dataDir))
          << QStringLiteral("if not errorlevel 1 rmdir %1").arg(q(p.dataDir))
          << QStringLiteral("if not exist %1 mkdir %1").arg(q(p.dataDir))
          // The kill switch scripts below run as SYSTEM from the tasks: only SYSTEM and Administrators may own
          // or change the folder and anything already in it, or a user could plant what SYSTEM runs. The reset
          // drops explicit entries that whoever created the folder first may have added.
          << QStringLiteral("icacls %1 /setowner *S-1-5-32-544 /T /C >> %2 2>&1").arg(q(p.dataDir), q(log))
          << QStringLiteral("icacls %1 /reset /T /C >> %2 2>&1").arg(q(p.dataDir), q(log))
          << QStringLiteral("icacls %1 /inheritance:r /grant:r *S-1-5-18:^(OI^)^(CI^)F "
                            "*S-1-5-32-544:^(OI^)^(CI^)F *S-1-5-4:^(OI^)^(CI^)RX /T /C >> %2 2>&1")
                 .arg(q(p.dataDir), q(log));
    lines << echoBlock(KillSwitchScripts::onLines(p.wireguardExe, false), p.ksOn);
    lines << echoBlock(KillSwitchScripts::onLines(p.wireguardExe, true), p.ksOnLan);
    lines << echoBlock(KillSwitchScripts::offLines(), p.ksOff);
    lines << taskCreateLine(TunnelNames::killSwitchOnTask, p.ksOn, log)
          << taskCreateLine(TunnelNames::killSwitchOnLanTask, p.ksOnLan, log)
          << taskCreateLine(TunnelNames::killSwitchOffTask, p.ksOff, log)
          << taskGrantLine(TunnelNames::killSwitchOnTask, log) << taskGrantLine(TunnelNames::killSwitchOnLanTask, log)
          << taskGrantLine(TunnelNames::killSwitchOffTask, log)
          << QStringLiteral("echo ks_tasks_done >> %1").arg(q(log))
          // Quoted as a whole: the value is taken as it is, whatever the app folder holds.
          << QStringLiteral("set \"SVCEXE=%1\\%2\"")
                 .arg(QString(p.appDir).replace(QLatin1Char('%'), QStringLiteral("%%")),
                      TunnelNames::privilegedServiceProgram)
          << QStringLiteral("if exist \"%SVCEXE%\" (") << QStringLiteral("  \"%SVCEXE%\" --remove 2>nul")
          << QStringLiteral("  ping 127.0.0.1 -n 2 >nul")
          << QStringLiteral("  \"%SVCEXE%\" --install >> %1 2>&1").arg(q(log))
          << QStringLiteral("  net start %1 >> %2 2>&1").arg(TunnelNames::privilegedService, q(log))
          << QStringLiteral("  echo service_started >> %1").arg(q(log)) << QStringLiteral(")");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace ElevatedScript
