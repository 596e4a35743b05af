/*
 * Simulates a Windows machine in memory for tests: files and folders stored under lower-cased
 * backslash paths, permissions, signatures, a user registry, firewall profiles and rules,
 * WireGuard tunnel services, and running processes, including detached watchdog scripts. The same
 * object is the file system, network interfaces, registry and process runner that the code under
 * test calls. Tests prepare it through the set-up methods and inspect it through the model
 * queries, commandLog and problems. run checks each command against the rules added by hang,
 * hangScript, slow and answer, in the order they were added, before handing it to execute. Every
 * wait is a sleep on the ManualClock, so hangs and pauses end only when the test advances it.
 */
#include "simulated_windows_host.h"

#include "manual_clock.h"

#include <QRegularExpression>

namespace {
// The simulated user's temporary folder, also published as the TEMP variable.
const QString tempDir = QStringLiteral("C:\\Users\\alice\\AppData\\Local\\Temp");
const QLatin1StringView installerMarker{"WIREGUARD-INSTALLER"};

// Returns the text after the last backslash; a path without one comes back whole, since
// lastIndexOf gives -1 and mid starts at 0.
QString baseName(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
}
} // namespace

// Starts with the standard folders, the application's executable, three firewall profiles in their
// default state, and the client's own pid marked running, so a watchdog started for clientPid
// waits instead of stopping at once.
SimulatedWindowsHost::SimulatedWindowsHost(ManualClock& clock) : m_clock(clock) {
    environmentVariables.insert(QStringLiteral("TEMP"), tempDir);
    environmentVariables.insert(QStringLiteral("ProgramData"), QStringLiteral("C:\\ProgramData"));
    for (const QString& folder :
         {tempDir, QStringLiteral("C:\\ProgramData"), QStringLiteral("C:\\Windows\\System32\\Tasks"), applicationDir(),
          documentsDir(), appDataDir()})
        makePathAny(folder);
    // Files are stored under key() but keep the path as given, which listFiles and baseName later
    // read.
    m_files.insert(key(applicationDir() + QStringLiteral("\\KorvaneVPN.exe")),
                   {applicationDir() + QStringLiteral("\\KorvaneVPN.exe"), "MZ"});
    for (const char* profile : {"domain", "private", "public"})
        firewallProfiles.insert(QLatin1String(profile), SimFirewallProfile());
    m_runningPids.insert(clientPid);
}

SimulatedWindowsHost::~SimulatedWindowsHost() = default;

// Every lookup goes through this, so "C:/Temp/" and "c:\temp" both give "c:\temp"; all trailing
// separators are stripped.
QString SimulatedWindowsHost::key(const QString& path) {
    QString normal = path;
    normal.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (normal.endsWith(QLatin1Char('\\')))
        normal.chop(1);
    return normal.toLower();
}

// Everything before the last backslash, or an empty string when there is none.
QString SimulatedWindowsHost::parentOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('\\'));
    return slash < 0 ? QString() : path.left(slash);
}

// ---- set-up ----

void SimulatedWindowsHost::installWireGuard(const QString& folder) {
    makePathAny(folder);
    // Written as elevated, so paths in m_deniedWrites do not stop the install.
    writeAny(folder + QStringLiteral("\\wireguard.exe"), "MZ wireguard", true);
    writeAny(folder + QStringLiteral("\\wg.exe"), "MZ wg", true);
}

void SimulatedWindowsHost::removeWireGuard(const QString& folder) {
    // Only the two executables go; the folder itself stays.
    m_files.remove(key(folder + QStringLiteral("\\wireguard.exe")));
    m_files.remove(key(folder + QStringLiteral("\\wg.exe")));
}

void SimulatedWindowsHost::offerInstaller(const QString& url, const QString& signer) {
    m_downloads.insert(url, signer);
}

void SimulatedWindowsHost::placePrivilegedServiceProgram() {
    writeAny(applicationDir() + QStringLiteral("\\korvanevpn_service.exe"), "MZ service", true);
}

void SimulatedWindowsHost::makeJunction(const QString& path, const QString& target) {
    makePathAny(path);
    // The path also becomes a folder, so exists and isDirectory report it, while rmdir without /s
    // removes only the junction entry and leaves the target untouched.
    junctions.insert(key(path), target);
}

void SimulatedWindowsHost::startPrivilegedService() {
    placePrivilegedServiceProgram();
    privilegedServiceInstalled = true;
    // The service program is placed first, so both flags are never set without its file on disk.
    privilegedServiceRunning = true;
}

// Writes the configuration under ProgramData and registers the service "KorvaneVPN". When running
// is asked for, the service starts only if startTunnel finds the configuration usable.
void SimulatedWindowsHost::installTunnelService(const QString& config, bool running) {
    const QString confDir = QStringLiteral("C:\\ProgramData\\WireGuard\\Configurations");
    makePathAny(confDir);
    const QString conf = confDir + QStringLiteral("\\KorvaneVPN.conf");
    writeAny(conf, config.toUtf8(), true);
    SimTunnelService service;
    service.configPath = conf;
    service.sddl = QStringLiteral(
        "D:(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)(A;;CCLCSWRPWPDTLOCRRC;;;IU)");
    tunnels.insert(QStringLiteral("KorvaneVPN"), service);
    if (running)
        startTunnel(tunnels[QStringLiteral("KorvaneVPN")]);
}

void SimulatedWindowsHost::stopTunnelOutside() {
    // Stops every tunnel as something outside the app would; each service stays installed.
    for (SimTunnelService& service : tunnels)
        service.running = false;
}

// Ending a process also ends each watchdog waiting on it: the watchdog runs its stops and its own
// pid leaves the running set. erase returns the next iterator, so the loop stays valid while
// removing entries.
void SimulatedWindowsHost::endProcess(qint64 pid) {
    m_runningPids.remove(pid);
    for (auto it = m_watchdogs.begin(); it != m_watchdogs.end();) {
        if (it->watchedPid != pid) {
            ++it;
            continue;
        }
        stopAsWatchdog(*it);
        m_runningPids.remove(it.key());
        it = m_watchdogs.erase(it);
    }
}

// Runs "net stop" at most watchdog.attempts times, one second apart on the manual clock, and
// returns as soon as the tunnel is no longer running. Example: "WireGuardTunnel$KorvaneVPN" looks
// up the tunnel "KorvaneVPN".
QCoro::Task<> SimulatedWindowsHost::stopAsWatchdog(Watchdog watchdog) {
    // "WireGuardTunnel$<name>": the tunnel's name follows the dollar sign.
    const QString tunnel = watchdog.service.section(QLatin1Char('$'), 1);
    for (int attempt = 0; attempt < watchdog.attempts; ++attempt) {
        runTool(QStringLiteral("net"), {QStringLiteral("stop"), watchdog.service}, false);
        if (!tunnels.value(tunnel).running)
            co_return;
        co_await m_clock.sleep(Millis(1000));
    }
}

void SimulatedWindowsHost::hang(const QString& program, const QStringList& leadingArguments) {
    // remaining -1 makes the rule match on every call; a hang waits the caller's whole limit and
    // then reports a timeout.
    m_rules.append({program, leadingArguments, QString(), true, {}, -1, std::nullopt});
}

void SimulatedWindowsHost::hangScript(const QString& scriptContains) {
    // Matches a powershell call whose last argument contains the text, whatever its other
    // arguments are.
    m_rules.append({QStringLiteral("powershell"), {}, scriptContains, true, {}, -1, std::nullopt});
}

void SimulatedWindowsHost::slow(const QString& program, const QStringList& leadingArguments,
                                std::chrono::milliseconds delay) {
    // A slow rule only adds a delay; afterwards the command still runs through execute.
    m_rules.append({program, leadingArguments, QString(), false, {}, -1, delay});
}

void SimulatedWindowsHost::answer(const QString& program, const QStringList& leadingArguments, ProcessResult result,
                                  int times) {
    // The rule answers `times` calls; a negative count answers forever and 0 never matches.
    m_rules.append({program, leadingArguments, QString(), false, std::move(result), times, std::nullopt});
}

// ---- model queries ----

bool SimulatedWindowsHost::outboundBlocked() const {
    // True only when every profile blocks outbound traffic; it would also be true if there were no
    // profiles, though the constructor makes three.
    for (const SimFirewallProfile& profile : firewallProfiles)
        if (profile.outbound != QLatin1String("blockoutbound"))
            return false;
    return true;
}

QStringList SimulatedWindowsHost::killSwitchRuleNames() const {
    QStringList result;
    for (const QString& name : firewallRules.keys())
        if (name.startsWith(QLatin1String("KorvaneVPN_KillSwitch_")))
            result << name;
    return result;
}

bool SimulatedWindowsHost::tunnelRunning() const {
    return tunnels.contains(QStringLiteral("KorvaneVPN")) && tunnels.value(QStringLiteral("KorvaneVPN")).running;
}

QString SimulatedWindowsHost::fileText(const QString& path) const {
    // A missing file reads as empty text.
    return QString::fromUtf8(m_files.value(key(path)).content);
}

void SimulatedWindowsHost::startTunnel(SimTunnelService& service) {
    const auto content = m_files.value(key(service.configPath)).content;
    const QString text = QString::fromUtf8(content);
    // WireGuard refuses a configuration without both sections and a private key.
    const bool usable = m_files.contains(key(service.configPath)) && text.contains(QLatin1String("[Interface]")) &&
                        text.contains(QLatin1String("[Peer]")) && text.contains(QLatin1String("PrivateKey = "));
    // An unusable configuration leaves the service stopped and keeps any activeConfig from before.
    service.running = usable;
    if (usable)
        service.activeConfig = text;
}

void SimulatedWindowsHost::firewallPolicy(const QString& inbound, const QString& outbound) {
    // The same policy is applied to every profile at once.
    for (SimFirewallProfile& profile : firewallProfiles) {
        profile.inbound = inbound;
        profile.outbound = outbound;
    }
}

// ---- FileSystem ----

bool SimulatedWindowsHost::exists(const QString& path) const {
    return isFile(path) || isDirectory(path);
}

bool SimulatedWindowsHost::isFile(const QString& path) const {
    return m_files.contains(key(path));
}

bool SimulatedWindowsHost::isDirectory(const QString& path) const {
    return m_directories.contains(key(path));
}

std::optional<QByteArray> SimulatedWindowsHost::readFile(const QString& path) const {
    const auto it = m_files.constFind(key(path));
    if (it == m_files.constEnd())
        return std::nullopt;
    return it->content;
}

bool SimulatedWindowsHost::writeFile(const QString& path, const QByteArray& content) {
    return writeAny(path, content, false);
}

bool SimulatedWindowsHost::writeAny(const QString& path, const QByteArray& content, bool elevated) {
    // A denied path refuses only writes that are not elevated.
    if (!elevated && m_deniedWrites.contains(key(path)))
        return false;
    // The parent folder must already exist; no folders are created here.
    if (!isDirectory(parentOf(path)))
        return false;
    // Only a new file inherits its folder's permissions; overwriting a file keeps the permissions
    // it already has.
    if (!m_files.contains(key(path)) && m_acls.contains(key(parentOf(path)))) {
        // A new file takes the folder's inheritable permissions; its creator owns it.
        SimAcl inherited = m_acls.value(key(parentOf(path)));
        inherited.inherits = true;
        inherited.owner = elevated ? QStringLiteral("S-1-5-32-544") : QStringLiteral("S-1-5-21-1000");
        m_acls.insert(key(path), inherited);
    }
    m_files.insert(key(path), {path, content});
    // Any write drops the stored signature, so a rewritten file no longer counts as signed.
    m_signatures.remove(key(path));
    return true;
}

bool SimulatedWindowsHost::removeFile(const QString& path) {
    m_signatures.remove(key(path));
    // The file's permissions and signature go with it; the result is false when no such file
    // existed.
    m_acls.remove(key(path));
    return m_files.remove(key(path)) > 0;
}

bool SimulatedWindowsHost::makePath(const QString& path) {
    return makePathAny(path);
}

// Fails only on an existing file; otherwise it creates each missing ancestor and keeps the first
// spelling stored for each. Example: "C:\a\b" inserts "c:", "c:\a" and "c:\a\b".
bool SimulatedWindowsHost::makePathAny(const QString& path) {
    if (isFile(path))
        return false;
    QString current;
    for (const QString& part : path.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        current = current.isEmpty() ? part : current + QLatin1Char('\\') + part;
        if (!m_directories.contains(key(current)))
            m_directories.insert(key(current), current);
    }
    return true;
}

// Lists only files directly inside the folder by comparing each file's parent key to it;
// subfolders are not listed.
QStringList SimulatedWindowsHost::listFiles(const QString& path) const {
    QStringList result;
    const QString folder = key(path);
    for (const File& file : m_files)
        if (key(parentOf(file.path)) == folder)
            result << baseName(file.path);
    return result;
}

qint64 SimulatedWindowsHost::fileSize(const QString& path) const {
    const auto content = readFile(path);
    // -1 marks a missing file, which keeps it apart from an empty one.
    return content ? content->size() : -1;
}

// ---- NetworkInterfaces ----

QStringList SimulatedWindowsHost::names() const {
    // "Ethernet" is always present, and each running tunnel appears under its service name.
    QStringList result{QStringLiteral("Ethernet")};
    for (auto it = tunnels.begin(); it != tunnels.end(); ++it)
        if (it->running)
            result << it.key();
    return result;
}

std::optional<TrafficCounters> SimulatedWindowsHost::counters(const QString& name) const {
    if (!names().contains(name))
        return std::nullopt;
    // Ethernet reports zero counters, and every tunnel reports the shared tunnelTraffic.
    return name == QLatin1String("Ethernet") ? TrafficCounters{} : tunnelTraffic;
}

// ---- UserRegistry ----

std::optional<QString> SimulatedWindowsHost::readString(const QString& subKey, const QString& name) const {
    // Subkeys and value names are matched without regard to case, by lower-casing both.
    const auto keyIt = userRegistry.find(subKey.toLower());
    if (keyIt == userRegistry.end() || !keyIt->contains(name.toLower()))
        return std::nullopt;
    return keyIt->value(name.toLower());
}

bool SimulatedWindowsHost::writeString(const QString& subKey, const QString& name, const QString& value) {
    if (!userRegistryWritable)
        return false;
    userRegistry[subKey.toLower()].insert(name.toLower(), value);
    return true;
}

bool SimulatedWindowsHost::removeValue(const QString& subKey, const QString& name) {
    // When the registry cannot be written, removal reports success only if the value is already
    // absent.
    if (!userRegistryWritable)
        return !readString(subKey, name).has_value();
    auto keyIt = userRegistry.find(subKey.toLower());
    if (keyIt != userRegistry.end())
        keyIt->remove(name.toLower());
    return true;
}

// ---- ProcessRunner ----

QCoro::Task<ProcessResult> SimulatedWindowsHost::run(QString program, QStringList arguments,
                                                     std::chrono::milliseconds limit) {
    // Every call is logged before matching, including calls a rule answers.
    commandLog.append(QStringList{program} + arguments);
    // The first matching rule wins, in the order the rules were added. Rules with none left are
    // skipped. The program name is compared without regard to case, and the leading arguments must
    // be equal exactly.
    for (SimCommandRule& rule : m_rules) {
        if (rule.remaining == 0 || rule.program.compare(program, Qt::CaseInsensitive) != 0 ||
            arguments.mid(0, rule.leadingArguments.size()) != rule.leadingArguments)
            continue;
        if (!rule.scriptContains.isEmpty() && !arguments.value(arguments.size() - 1).contains(rule.scriptContains))
            continue;
        if (rule.remaining > 0)
            --rule.remaining;
        // break leaves the loop, so no later rule is checked and the command then runs through
        // execute after the delay.
        if (rule.slowBy) {
            co_await m_clock.sleep(*rule.slowBy);
            break;
        }
        if (!rule.hang) {
            // The copy is returned, so the stored result stays for the rule's later answers.
            ProcessResult given = rule.result; // the rule answers again
            co_return given;
        }
        co_await m_clock.sleep(limit);
        co_return ProcessResult::timeout();
    }
    // A command no rule took runs through execute without elevation.
    co_return co_await execute(program, arguments, limit, false);
}

std::optional<qint64> SimulatedWindowsHost::startDetached(const QString& program, const QStringList& arguments) {
    commandLog.append(QStringList{program} + arguments);
    // Only a single script shape is accepted: a watchdog that waits for a process and then tries
    // "net stop" a set number of times. Capture 1 is the pid, 2 the count and 3 the service; \3
    // makes Get-Service name the same service.
    static const QRegularExpression watchdog(QRegularExpression::anchoredPattern(QStringLiteral(
        R"(try \{ Wait-Process -Id (\d+) -ErrorAction Stop \} catch \{\} ; for \(\$i = 0; \$i -lt (\d+); \$i\+\+\) )"
        R"(\{ net stop '([^']+)' 2>\$null ; if \(\(Get-Service '\3' -ErrorAction SilentlyContinue\)\.Status -ne )"
        R"('Running'\) \{ break \} ; Start-Sleep -Seconds 1 \})")));
    const QStringList expectedPrefix{QStringLiteral("-NoProfile"),       QStringLiteral("-NonInteractive"),
                                     QStringLiteral("-WindowStyle"),     QStringLiteral("Hidden"),
                                     QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
                                     QStringLiteral("-Command")};
    // value(7) gives an empty string when there are fewer arguments, so the match then fails.
    const auto match = watchdog.match(arguments.value(7));
    if (program != QLatin1String("powershell") || arguments.mid(0, 7) != expectedPrefix || arguments.size() != 8 ||
        !match.hasMatch()) {
        // Every other detached start is recorded in problems and refused.
        problems << QStringLiteral("detached: ") + (QStringList{program} + arguments).join(QLatin1Char(' '));
        return std::nullopt;
    }
    // A pid is handed out even when the watched process has already gone.
    const qint64 pid = m_nextPid++;
    const qint64 watched = match.captured(1).toLongLong();
    const Watchdog entry{watched, match.captured(3), match.captured(2).toInt()};
    if (!m_runningPids.contains(watched)) {
        // Wait-Process fails at once for a process that is already gone, and the stops follow.
        stopAsWatchdog(entry);
        return pid;
    }
    m_runningPids.insert(pid);
    // Kept under its own pid, so ending the watched pid triggers it and killing its own pid
    // cancels it.
    m_watchdogs.insert(pid, entry);
    return pid;
}

// Returns true only for a registered watchdog; a killed watchdog never runs its stops.
bool SimulatedWindowsHost::kill(qint64 pid) {
    m_runningPids.remove(pid);
    return m_watchdogs.remove(pid) > 0;
}
