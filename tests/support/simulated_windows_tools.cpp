// The simulated host's command-line tools: net, sc, ipconfig, icacls, netsh, schtasks, wireguard.exe and the
// privileged service's program.
#include "simulated_windows_host.h"

#include "manual_clock.h"

namespace {

const QString crlf = QStringLiteral("\r\n");
const QString defaultTunnelSddl = QStringLiteral("D:(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)");
const QString userControlAce = QStringLiteral("(A;;CCLCSWRPWPDTLOCRRC;;;IU)");
const QString tasksDir = QStringLiteral("C:\\Windows\\System32\\Tasks\\");

QString toolName(const QString& program) {
    QString name = program.mid(program.lastIndexOf(QLatin1Char('\\')) + 1).toLower();
    if (name.endsWith(QLatin1String(".exe")))
        name.chop(4);
    return name;
}

// Builds a successful result with exit code 0. The given text goes in the second field, next to
// the code, and the third field, which holds error text, is left empty.
ProcessResult ok(const QString& out = QString()) {
    return {0, out, QString()};
}

// The error text goes in the third field and any output in the second, so callers choose per
// message which stream a failure prints to.
ProcessResult fail(int code, const QString& error, const QString& out = QString()) {
    return {code, out, error};
}

// Gives the tunnel name only for services named with the WireGuardTunnel$ prefix. For example,
// "WireGuardTunnel$wg0" gives "wg0" and "KorvaneVPNService" gives an empty string. Callers read an
// empty result as "not a tunnel service".
QString tunnelOf(const QString& serviceName) {
    const QString prefix = QStringLiteral("WireGuardTunnel$");
    return serviceName.startsWith(prefix) ? serviceName.mid(prefix.size()) : QString();
}

QString displayName(const QString& serviceName) {
    const QString tunnel = tunnelOf(serviceName);
    return tunnel.isEmpty() ? serviceName : QStringLiteral("WireGuard Tunnel: ") + tunnel;
}

ProcessResult invalidServiceName() {
    return fail(2, QStringLiteral(
                       "The service name is invalid.\r\n\r\nMore help is available by typing NET HELPMSG 2185.\r\n"));
}

ProcessResult accessDenied() {
    return fail(2, QStringLiteral("System error 5 has occurred.\r\n\r\nAccess is denied.\r\n"));
}

} // namespace

// powershell and schtasks are awaited because they can suspend, for example when schtasks /Run
// awaits runBatch. Every other tool answers synchronously through runTool. The time limit is
// passed on only to powershell.
QCoro::Task<ProcessResult> SimulatedWindowsHost::execute(QString program, QStringList arguments,
                                                         std::chrono::milliseconds limit, bool elevated) {
    // toolName drops the directory after the last backslash and a trailing ".exe", then lowercases
    // the rest. For example, "C:\\Program Files\\WireGuard\\wireguard.exe" becomes "wireguard", so
    // any path or casing reaches the same handler.
    const QString tool = toolName(program);
    if (tool == QLatin1String("powershell"))
        co_return co_await powershell(arguments, limit);
    if (tool == QLatin1String("schtasks"))
        co_return co_await schtasks(arguments, elevated);
    co_return runTool(program, arguments, elevated);
}

ProcessResult SimulatedWindowsHost::runTool(const QString& program, const QStringList& arguments, bool elevated) {
    const QString tool = toolName(program);
    if (tool == QLatin1String("net"))
        return net(arguments, elevated);
    if (tool == QLatin1String("sc"))
        return sc(arguments, elevated);
    // ipconfig is understood only with exactly the single argument /flushdns. Any other form falls
    // through to the unknown-command result.
    if (tool == QLatin1String("ipconfig") && arguments == QStringList{QStringLiteral("/flushdns")})
        return ok(
            QStringLiteral("\r\nWindows IP Configuration\r\n\r\nSuccessfully flushed the DNS Resolver Cache.\r\n"));
    if (tool == QLatin1String("icacls"))
        return icacls(arguments, elevated);
    // fsutil succeeds only for "reparsepoint query <path>" where the path's key is registered in
    // junctions. Any other path gets the not-a-reparse-point error with exit code 1.
    if (tool == QLatin1String("fsutil") && arguments.size() == 3 && arguments.at(0) == QLatin1String("reparsepoint") &&
        arguments.at(1) == QLatin1String("query"))
        return junctions.contains(key(arguments.at(2)))
                   ? ok(QStringLiteral("Reparse Tag Value : 0xa0000003\r\nTag value: Microsoft\r\n"))
                   : fail(1, QStringLiteral("Error:  The file or directory is not a reparse point.\r\n"));
    if (tool == QLatin1String("netsh"))
        return netsh(arguments, elevated);
    // wireguard and korvanevpn_service run only if the program path exists as a file on the
    // simulated disk. Otherwise they fall through to the unknown-command result, so a test must
    // install the executable first.
    if (tool == QLatin1String("wireguard") && isFile(program))
        return wireguard(arguments, elevated);
    if (tool == QLatin1String("korvanevpn_service") && isFile(program))
        return privilegedServiceProgram(arguments, elevated);
    // Unrecognised commands are recorded in problems and answered with exit code 9009, the code
    // cmd gives for a command it cannot find.
    problems << QStringLiteral("unknown command: ") + (QStringList{program} + arguments).join(QLatin1Char(' '));
    return fail(9009, QStringLiteral("'%1' is not recognized as an internal or external command,\r\n").arg(program));
}

// Only tunnel services can be opened to users. The check is a plain substring match of
// userControlAce against the SDDL last stored by wireguard or by sc sdset.
bool SimulatedWindowsHost::userMayControl(const QString& serviceName) const {
    const QString tunnel = tunnelOf(serviceName);
    return !tunnel.isEmpty() && tunnels.value(tunnel).sddl.contains(userControlAce);
}

// Takes exactly a verb and a service name. The verb is matched case-insensitively. Only the
// privileged service's name is compared without regard to case; tunnel names must match the stored
// key exactly.
ProcessResult SimulatedWindowsHost::net(const QStringList& arguments, bool elevated) {
    if (arguments.size() != 2)
        return fail(1, QStringLiteral("The syntax of this command is:\r\n"));
    const QString verb = arguments.at(0).toLower();
    const QString name = arguments.at(1);
    const QString shown = displayName(name);
    // This pointer is both the flag for "this is the privileged service" and the place where its
    // new running state is written. It is null for every other name.
    bool* privilegedRunning = name.compare(QLatin1String("KorvaneVPNService"), Qt::CaseInsensitive) == 0
                                  ? &privilegedServiceRunning
                                  : nullptr;
    const QString tunnel = tunnelOf(name);
    // Existence is checked before permission, so an unknown name reports an invalid service name
    // even when the caller is not elevated.
    if (privilegedRunning ? !privilegedServiceInstalled : !tunnels.contains(tunnel))
        return invalidServiceName();
    // The privileged service skips this check. A non-elevated caller is turned away only for
    // tunnels whose descriptor lacks userControlAce, for example a fresh tunnel that still has
    // defaultTunnelSddl.
    if (!elevated && !privilegedRunning && !userMayControl(name))
        return accessDenied();
    const bool running = privilegedRunning ? *privilegedRunning : tunnels.value(tunnel).running;
    if (verb == QLatin1String("start")) {
        // The already-started message is placed in the output field with empty error text, while
        // the exit code is still 2.
        if (running)
            return fail(2, QString(),
                        QStringLiteral("The requested service has already been started.\r\n\r\n"
                                       "More help is available by typing NET HELPMSG 2182.\r\n"));
        const QString starting = QStringLiteral("The %1 service is starting.\r\n").arg(shown);
        if (privilegedRunning) {
            *privilegedRunning = true;
        } else {
            // startTunnel may leave the service stopped. That is read back from the map, and the
            // result then carries both the "starting" line and the could-not-start line, with exit
            // code 2.
            startTunnel(tunnels[tunnel]);
            if (!tunnels.value(tunnel).running)
                return fail(2, QStringLiteral("A service specific error occurred: 1.\r\n"),
                            starting + QStringLiteral("The %1 service could not be started.\r\n").arg(shown));
        }
        return ok(starting + QStringLiteral("The %1 service was started successfully.\r\n").arg(shown));
    }
    if (verb == QLatin1String("stop")) {
        // Stopping a stopped service puts its message in the error field, which is the opposite of
        // the already-started case above.
        if (!running)
            return fail(2, QStringLiteral("The %1 service is not started.\r\n\r\nMore help is available by typing "
                                          "NET HELPMSG 3521.\r\n")
                               .arg(shown));
        if (privilegedRunning)
            *privilegedRunning = false;
        else
            tunnels[tunnel].running = false;
        return ok(
            QStringLiteral("The %1 service is stopping.\r\nThe %1 service was stopped successfully.\r\n").arg(shown));
    }
    return fail(1, QStringLiteral("The syntax of this command is:\r\n"));
}

// Handles only "query <name>" and "sdset <name> <sddl>". Only tunnel services count as installed,
// so querying KorvaneVPNService gives error 1060.
ProcessResult SimulatedWindowsHost::sc(const QStringList& arguments, bool elevated) {
    const QString verb = arguments.value(0).toLower();
    const QString name = arguments.value(1);
    const QString tunnel = tunnelOf(name);
    const bool installed = !tunnel.isEmpty() && tunnels.contains(tunnel);
    if (verb == QLatin1String("query") && arguments.size() == 2) {
        if (!installed)
            return fail(1060, QString(),
                        QStringLiteral("[SC] EnumQueryServicesStatus:OpenService FAILED 1060:\r\n\r\n"
                                       "The specified service does not exist as an installed service.\r\n"));
        // The state column is limited to RUNNING or STOPPED, taken from the tunnel's running flag.
        const QString state =
            tunnels.value(tunnel).running ? QStringLiteral("4  RUNNING") : QStringLiteral("1  STOPPED");
        return ok(QStringLiteral("\r\nSERVICE_NAME: %1 \r\n        TYPE               : 10  WIN32_OWN_PROCESS  \r\n"
                                 "        STATE              : %2 \r\n")
                      .arg(name, state));
    }
    // Unlike net, elevation is checked before existence: a non-elevated caller gets error 5 even
    // for a missing service.
    if (verb == QLatin1String("sdset") && arguments.size() == 3) {
        if (!elevated)
            return fail(5, QString(), QStringLiteral("[SC] OpenService FAILED 5:\r\n\r\nAccess is denied.\r\n"));
        if (!installed)
            return fail(1060, QString(), QStringLiteral("[SC] OpenService FAILED 1060:\r\n"));
        // The whole descriptor is replaced, not merged. From now on userMayControl answers from
        // this string, so adding or dropping userControlAce here decides whether plain net start
        // and stop work.
        tunnels[tunnel].sddl = arguments.at(2);
        return ok(QStringLiteral("[SC] SetServiceObjectSecurity SUCCESS\r\n"));
    }
    problems << QStringLiteral("sc: ") + arguments.join(QLatin1Char(' '));
    return fail(1639, QStringLiteral("[SC] invalid arguments\r\n"));
}

// The first argument is the path, and the remaining options are applied in the order given to
// every target.
ProcessResult SimulatedWindowsHost::icacls(const QStringList& arguments, bool elevated) {
    // icacls follows a junction: the rights it sets land on what the junction points to.
    const QString path = junctions.value(key(arguments.value(0)), arguments.value(0));
    if (!elevated)
        return fail(5, QStringLiteral("%1: Access is denied.\r\n").arg(path));
    if (!exists(path))
        return fail(2, QStringLiteral("%1: The system cannot find the file specified.\r\n"
                                      "Successfully processed 0 files; Failed processing 1 files\r\n")
                           .arg(path));
    // With /T anywhere in the arguments, every file and directory key under the path is added. The
    // trailing backslash in the prefix keeps a sibling such as "C:\\ab" out when the path is
    // "C:\\a".
    QList<QString> targets{key(path)};
    if (arguments.contains(QStringLiteral("/T"))) {
        const QString prefix = key(path) + QLatin1Char('\\');
        for (const QString& entry : m_files.keys() + m_directories.keys())
            if (entry.startsWith(prefix))
                targets << entry;
    }
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString option = arguments.at(i);
        // /T was already used to build the targets. /C is accepted and has no effect here.
        if (option == QLatin1String("/T") || option == QLatin1String("/C"))
            continue;
        if (option == QLatin1String("/reset")) {
            // Explicit entries go; what is left is what the parent passes down.
            for (const QString& target : targets)
                m_acls[target] = SimAcl{m_acls.value(target).owner, true, m_acls.value(key(parentOf(target))).grants};
        } else if (option == QLatin1String("/inheritance:r")) {
            for (const QString& target : targets)
                m_acls[target].inherits = false;
        } else if (option == QLatin1String("/setowner")) {
            // Takes the next argument as the owner and strips '*', so "*S-1-5-32-544" becomes
            // "S-1-5-32-544". If no argument follows, the owner becomes empty.
            const QString owner = arguments.value(++i).remove(QLatin1Char('*'));
            for (const QString& target : targets)
                m_acls[target].owner = owner;
        } else if (option == QLatin1String("/grant") || option == QLatin1String("/grant:r")) {
            // Takes every following argument that does not start with '/' as a "sid:rights" pair.
            // Each pair is applied to all targets, and the outer index moves past them.
            for (; i + 1 < arguments.size() && !arguments.at(i + 1).startsWith(QLatin1Char('/')); ++i) {
                const QString grant = arguments.at(i + 1);
                const qsizetype colon = grant.indexOf(QLatin1Char(':'));
                const QString sid = grant.left(colon).remove(QLatin1Char('*'));
                for (const QString& target : targets) {
                    QString& rights = m_acls[target].grants[sid];
                    const QString granted = grant.mid(colon + 1);
                    // Without ":r" a grant adds to what the SID had; with it, it replaces.
                    const bool adds = option == QLatin1String("/grant") && !rights.isEmpty() && rights != granted;
                    // For example, a SID holding "RX" given "/grant *S-1-5-4:W" ends with "RX+W".
                    // The same grant repeated leaves "RX+W" unchanged only if it equals the whole
                    // current string, and /grant:r with "W" leaves just "W".
                    rights = adds ? rights + QLatin1Char('+') + granted : granted;
                }
            }
        } else {
            problems << QStringLiteral("icacls option: ") + option;
            // An unknown option aborts with error 87. Options before it in the list have already
            // been applied to the targets.
            return fail(87, QStringLiteral("Invalid parameter \"%1\"\r\n").arg(option));
        }
    }
    // The count reported is the number of targets. The path shown is the one after following any
    // junction.
    return ok(QStringLiteral("processed file: %1\r\nSuccessfully processed %2 files; Failed processing 0 files\r\n")
                  .arg(path)
                  .arg(targets.size()));
}

ProcessResult SimulatedWindowsHost::netsh(const QStringList& arguments, bool elevated) {
    if (!elevated)
        return fail(1, QStringLiteral("The requested operation requires elevation (Run as administrator).\r\n"));
    // Commands are matched by prefix on the space-joined arguments. A rule name containing a space
    // therefore arrives as extra arguments and fails the size checks.
    const QString line = arguments.join(QLatin1Char(' '));
    const QString deletePrefix = QStringLiteral("advfirewall firewall delete rule name=");
    const QString addPrefix = QStringLiteral("advfirewall firewall add rule name=");
    const QString policyPrefix = QStringLiteral("advfirewall set allprofiles firewallpolicy ");
    if (line.startsWith(deletePrefix) && arguments.size() == 5) {
        // With exactly five arguments, the text after "name=" is the whole rule name. Removing a
        // name that is not present gives the "No rules match" message on the output stream.
        if (firewallRules.remove(line.mid(deletePrefix.size())) == 0)
            return fail(1, QString(), QStringLiteral("\r\nNo rules match the specified criteria.\r\n\r\n"));
        return ok(QStringLiteral("\r\nDeleted 1 rule(s).\r\nOk.\r\n\r\n"));
    }
    if (line.startsWith(addPrefix)) {
        // The key is the fifth argument without its "name=" part, and the value is everything
        // after it joined by spaces. Adding an existing name overwrites its entry.
        firewallRules.insert(arguments.at(4).mid(5), arguments.mid(5).join(QLatin1Char(' ')));
        return ok(QStringLiteral("Ok.\r\n\r\n"));
    }
    if (line.startsWith(policyPrefix) && arguments.size() == 5) {
        // The policy argument must split into exactly two comma-separated parts. Otherwise it
        // falls through to the not-found error.
        const QStringList policy = arguments.at(4).split(QLatin1Char(','));
        if (policy.size() == 2) {
            firewallPolicy(policy.at(0), policy.at(1));
            return ok(QStringLiteral("Ok.\r\n\r\n"));
        }
    }
    problems << QStringLiteral("netsh: ") + line;
    return fail(1, QStringLiteral("The following command was not found: %1.\r\n").arg(line));
}

ProcessResult SimulatedWindowsHost::wireguard(const QStringList& arguments, bool elevated) {
    if (!elevated)
        return fail(1, QStringLiteral("Error: access denied\r\n"));
    const QString verb = arguments.value(0);
    if (verb == QLatin1String("/installtunnelservice") && arguments.size() == 2) {
        const QString conf = arguments.at(1);
        // The tunnel name is the file name minus its last five characters. For example,
        // "C:\\cfg\\wg0.conf" gives "wg0"; the cut happens whether or not the name ends in
        // ".conf".
        QString tunnel = conf.mid(conf.lastIndexOf(QLatin1Char('\\')) + 1);
        tunnel.chop(5);
        if (!isFile(conf))
            return fail(1, QStringLiteral("Error: Unable to read configuration file\r\n"));
        if (tunnels.contains(tunnel))
            return fail(1, QStringLiteral("Error: Tunnel already installed\r\n"));
        // A new tunnel service starts with defaultTunnelSddl, so until sc sdset changes the
        // descriptor, only elevated callers can start or stop it with net.
        SimTunnelService service;
        service.configPath = conf;
        service.sddl = defaultTunnelSddl;
        tunnels.insert(tunnel, service);
        // Started through the map entry so that the running state startTunnel sets is the one net
        // and sc read later.
        startTunnel(tunnels[tunnel]);
        return ok();
    }
    if (verb == QLatin1String("/uninstalltunnelservice") && arguments.size() == 2) {
        // Uninstall takes the tunnel name, not the configuration path, and removes the service
        // whether or not it is running.
        if (tunnels.remove(arguments.at(1)) == 0)
            return fail(1, QStringLiteral("Error: Tunnel does not exist\r\n"));
        return ok();
    }
    problems << QStringLiteral("wireguard.exe: ") + arguments.join(QLatin1Char(' '));
    return fail(1, QStringLiteral("Error: usage\r\n"));
}

ProcessResult SimulatedWindowsHost::privilegedServiceProgram(const QStringList& arguments, bool elevated) {
    if (!elevated)
        return fail(5, QStringLiteral("Access is denied.\r\n"));
    if (arguments == QStringList{QStringLiteral("--remove")}) {
        // Both flags are cleared even when the service was not installed. Only the exit code
        // differs.
        const bool was = privilegedServiceInstalled;
        privilegedServiceInstalled = false;
        privilegedServiceRunning = false;
        return was ? ok() : fail(1, QStringLiteral("service not installed\r\n"));
    }
    if (arguments == QStringList{QStringLiteral("--install")}) {
        // Installing does not start the service. A following net start is needed for
        // privilegedServiceRunning to become true.
        privilegedServiceInstalled = true;
        return ok(QStringLiteral("service installed\r\n"));
    }
    problems << QStringLiteral("korvanevpn_service.exe: ") + arguments.join(QLatin1Char(' '));
    return fail(1, QStringLiteral("usage\r\n"));
}

QCoro::Task<ProcessResult> SimulatedWindowsHost::schtasks(QStringList arguments, bool elevated) {
    const QString verb = arguments.value(0);
    const bool named = arguments.value(1) == QLatin1String("/TN");
    const QString name = arguments.value(2);
    // /Create is passed on before the "/TN name" shape check, because schtasksCreate checks its
    // own longer argument list.
    if (verb == QLatin1String("/Create"))
        co_return schtasksCreate(arguments, elevated);
    if (!named || arguments.size() != 3) {
        problems << QStringLiteral("schtasks: ") + arguments.join(QLatin1Char(' '));
        co_return fail(1, QStringLiteral("ERROR: Invalid syntax.\r\n"));
    }
    if (!scheduledTasks.contains(name))
        co_return fail(1, QStringLiteral("ERROR: The system cannot find the file specified.\r\n"));
    if (verb == QLatin1String("/Query"))
        co_return ok(QStringLiteral(
                         "\r\nFolder: \\\r\nTaskName                                 Next Run Time          Status\r\n"
                         "======================================== ====================== ===============\r\n"
                         "%1                  N/A                    Ready\r\n")
                         .arg(name));
    if (verb == QLatin1String("/Run")) {
        // A non-elevated caller may run the task only if the definition file's ACL gives S-1-5-4
        // rights containing "RX" as a substring, so "RX+W" also qualifies. Tasks made by
        // schtasksCreate have no such grant until icacls adds it.
        const bool userMayRun =
            acl(tasksDir + name).grants.value(QStringLiteral("S-1-5-4")).contains(QLatin1String("RX"));
        if (!elevated && !userMayRun)
            co_return fail(1, QStringLiteral("ERROR: Access is denied.\r\n"));
        QString command = scheduledTasks.value(name);
        // Exactly one pair of surrounding quotes is removed. For example, "\"C:\\a b\\run.cmd\""
        // becomes C:\a b\run.cmd before the file check.
        if (command.startsWith(QLatin1Char('"')) && command.endsWith(QLatin1Char('"')))
            command = command.mid(1, command.size() - 2);
        // A missing command file is recorded in problems, but the result is still SUCCESS, since
        // the message only says the run was attempted.
        if (isFile(command))
            co_await runBatch(command, true);
        else
            problems << QStringLiteral("task command missing: ") + command;
        co_return ok(QStringLiteral("SUCCESS: Attempted to run the scheduled task \"%1\".\r\n").arg(name));
    }
    problems << QStringLiteral("schtasks: ") + arguments.join(QLatin1Char(' '));
    co_return fail(1, QStringLiteral("ERROR: Invalid syntax.\r\n"));
}

ProcessResult SimulatedWindowsHost::schtasksCreate(const QStringList& arguments, bool elevated) {
    // The expected list copies the actual name (index 3) and command (index 13) into itself. The
    // comparison therefore checks every other argument and requires exactly these fourteen.
    const QStringList expected{QStringLiteral("/Create"), QStringLiteral("/F"),      QStringLiteral("/TN"),
                               arguments.value(3),        QStringLiteral("/RU"),     QStringLiteral("SYSTEM"),
                               QStringLiteral("/RL"),     QStringLiteral("HIGHEST"), QStringLiteral("/SC"),
                               QStringLiteral("ONCE"),    QStringLiteral("/ST"),     QStringLiteral("00:00"),
                               QStringLiteral("/TR"),     arguments.value(13)};
    if (arguments != expected) {
        problems << QStringLiteral("schtasks: ") + arguments.join(QLatin1Char(' '));
        return fail(1, QStringLiteral("ERROR: Invalid syntax.\r\n"));
    }
    // The syntax is checked before elevation, so a malformed command reports invalid syntax even
    // from a non-elevated caller.
    if (!elevated)
        return fail(1, QStringLiteral("ERROR: Access is denied.\r\n"));
    const QString name = arguments.at(3);
    // An existing task of the same name is overwritten, as /F in the required arguments allows.
    scheduledTasks.insert(name, arguments.at(13));
    // A re-created task gets a fresh definition file with the default permissions.
    writeAny(tasksDir + name, "<Task/>", true);
    // The new ACL grants full rights only to S-1-5-18 and S-1-5-32-544 and has no S-1-5-4 entry,
    // so any earlier icacls grant that let users run the task is gone after re-creation.
    m_acls.insert(key(tasksDir + name), SimAcl{QStringLiteral("S-1-5-32-544"),
                                               true,
                                               {{QStringLiteral("S-1-5-18"), QStringLiteral("F")},
                                                {QStringLiteral("S-1-5-32-544"), QStringLiteral("F")}}});
    return ok(QStringLiteral("SUCCESS: The scheduled task \"%1\" has successfully been created.\r\n").arg(name));
}
