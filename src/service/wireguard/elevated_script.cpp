#include "service/wireguard/elevated_script.h"

#include "service/wireguard/kill_switch_scripts.h"
#include "service/wireguard/tunnel_names.h"

#include <QStringList>

namespace {

QStringList echoBlock(const QStringList& scriptLines, const QString& target) {
    QStringList block{QStringLiteral("("), QStringLiteral("echo @echo off")};
    for (qsizetype i = 1; i < scriptLines.size(); ++i)
        block << QStringLiteral("echo ") + ElevatedScript::echoEscaped(scriptLines.at(i));
    block << QStringLiteral(") > \"%1\"").arg(target);
    return block;
}

QString taskCreateLine(QLatin1StringView task, const QString& script, const QString& log) {
    // The trigger (once, at 00:00 today) is already past: the task only runs when started on demand.
    return QStringLiteral("schtasks /Create /F /TN \"%1\" /RU SYSTEM /RL HIGHEST /SC ONCE /ST 00:00 "
                          "/TR \"\\\"%2\\\"\" >> \"%3\" 2>&1")
        .arg(task, script, log);
}

QString taskGrantLine(QLatin1StringView task, const QString& log) {
    // Read and execute lets interactive users start the task, not change what it runs.
    return QStringLiteral("icacls \"C:\\Windows\\System32\\Tasks\\%1\" /grant:r *S-1-5-4:RX >> \"%2\" 2>&1")
        .arg(task, log);
}

} // namespace

namespace ElevatedScript {

QString echoEscaped(const QString& line) {
    QString escaped = line;
    escaped.replace(QLatin1Char('>'), QStringLiteral("^>"));
    escaped.replace(QLatin1Char('&'), QStringLiteral("^&"));
    return escaped;
}

QString build(const ElevatedScriptPaths& p) {
    const QString log = p.log;
    QStringList lines;
    lines << QStringLiteral("@echo off")
          << QStringLiteral("echo [%date% %time%] Starting elevated connect > \"%1\"").arg(log)
          << QStringLiteral("if not exist \"%1\" mkdir \"%1\"").arg(p.confDir)
          << QStringLiteral("copy /Y \"%1\" \"%2\" >nul").arg(p.pending, p.conf)
          << QStringLiteral("\"%1\" /uninstalltunnelservice \"%2\" 2>nul").arg(p.wireguardExe, TunnelNames::tunnel)
          << QStringLiteral("ping 127.0.0.1 -n 2 >nul")
          << QStringLiteral("\"%1\" /installtunnelservice \"%2\" >> \"%3\" 2>&1").arg(p.wireguardExe, p.conf, log)
          << QStringLiteral("echo installtunnelservice exit=%errorlevel% >> \"%1\"").arg(log)
          << QStringLiteral("ping 127.0.0.1 -n 2 >nul")
          << QStringLiteral("sc sdset \"%1\" D:^(A;;CCLCSWRPWPDTLOCRRC;;;SY^)^(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA^)"
                            "^(A;;CCLCSWRPWPDTLOCRRC;;;IU^) >> \"%2\" 2>&1")
                 .arg(TunnelNames::service, log)
          << QStringLiteral("echo sc_sdset exit=%errorlevel% >> \"%1\"").arg(log)
          << QStringLiteral("icacls \"%1\" /grant *S-1-5-4:^(OI^)^(CI^)M /T >> \"%2\" 2>&1").arg(p.confDir, log)
          << QStringLiteral("echo icacls exit=%errorlevel% >> \"%1\"").arg(log)
          << QStringLiteral("if not exist \"%1\" mkdir \"%1\"").arg(p.dataDir)
          // The kill switch scripts below run as SYSTEM from the tasks: only SYSTEM and Administrators may own
          // or change the folder and anything already in it, or a user could plant what SYSTEM runs. The reset
          // drops explicit entries that whoever created the folder first may have added.
          << QStringLiteral("icacls \"%1\" /setowner *S-1-5-32-544 /T /C >> \"%2\" 2>&1").arg(p.dataDir, log)
          << QStringLiteral("icacls \"%1\" /reset /T /C >> \"%2\" 2>&1").arg(p.dataDir, log)
          << QStringLiteral("icacls \"%1\" /inheritance:r /grant:r *S-1-5-18:^(OI^)^(CI^)F "
                            "*S-1-5-32-544:^(OI^)^(CI^)F *S-1-5-4:^(OI^)^(CI^)RX /T /C >> \"%2\" 2>&1")
                 .arg(p.dataDir, log);
    lines << echoBlock(KillSwitchScripts::onLines(p.wireguardExe), p.ksOn);
    lines << echoBlock(KillSwitchScripts::offLines(), p.ksOff);
    lines << taskCreateLine(TunnelNames::killSwitchOnTask, p.ksOn, log)
          << taskCreateLine(TunnelNames::killSwitchOffTask, p.ksOff, log)
          << taskGrantLine(TunnelNames::killSwitchOnTask, log) << taskGrantLine(TunnelNames::killSwitchOffTask, log)
          << QStringLiteral("echo ks_tasks_done >> \"%1\"").arg(log)
          << QStringLiteral("set SVCEXE=%1\\%2").arg(p.appDir, TunnelNames::privilegedServiceProgram)
          << QStringLiteral("if exist \"%SVCEXE%\" (") << QStringLiteral("  \"%SVCEXE%\" --remove 2>nul")
          << QStringLiteral("  ping 127.0.0.1 -n 2 >nul")
          << QStringLiteral("  \"%SVCEXE%\" --install >> \"%1\" 2>&1").arg(log)
          << QStringLiteral("  net start %1 >> \"%2\" 2>&1").arg(TunnelNames::privilegedService, log)
          << QStringLiteral("  echo service_started >> \"%1\"").arg(log) << QStringLiteral(")");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace ElevatedScript
