#pragma once
// A Windows machine in memory, behind the ProcessRunner, FileSystem, Environment and NetworkInterfaces seams.
// It interprets the command lines and scripts it is given (net, sc, ipconfig, schtasks, icacls, netsh,
// wireguard.exe, the PowerShell scripts, .bat/.cmd files line by line) against one model: files, the WireGuard
// tunnel services, the "KorvaneVPN" adapter, the firewall, scheduled tasks, folder permissions, the privileged
// service behind its pipe, detached processes, and an elevation prompt a test sets to accept, decline or hang.
// It knows command texts only, never the engine's internals. Time passes only through the ManualClock.

#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/network_interfaces.h"
#include "platform/process_runner.h"
#include "platform/user_registry.h"

#include <QMap>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class ManualClock;

enum class ElevationAnswer { Accept, Decline, Hang };

struct SimTunnelService {
    QString configPath;
    QString sddl;
    bool running = false;
    /// The configuration the service read when it last started.
    QString activeConfig;
};

struct SimAcl {
    QString owner;
    bool inherits = true;
    /// SID ("S-1-5-4") to rights as icacls writes them ("(OI)(CI)M").
    QMap<QString, QString> grants;
};

struct SimFirewallProfile {
    QString inbound = QStringLiteral("blockinbound");
    QString outbound = QStringLiteral("allowoutbound");
};

/// A command a test has scripted: any run whose program and leading arguments match hangs or gives `result`.
struct SimCommandRule {
    QString program;
    QStringList leadingArguments;
    QString scriptContains;
    bool hang = false;
    ProcessResult result;
    /// Runs it still applies to; -1 for all.
    int remaining = -1;
    /// Set: a matching run takes this long, then does what it would have done.
    std::optional<std::chrono::milliseconds> slowBy;
};

class SimulatedWindowsHost : public ProcessRunner,
                             public FileSystem,
                             public Environment,
                             public NetworkInterfaces,
                             public UserRegistry {
public:
    explicit SimulatedWindowsHost(ManualClock& clock);
    ~SimulatedWindowsHost() override;

    // ---- set-up helpers ----
    static QString wireGuardDir() { return QStringLiteral("C:\\Program Files\\WireGuard"); }
    void installWireGuard(const QString& folder = wireGuardDir());
    void removeWireGuard(const QString& folder = wireGuardDir());
    /// Serves a WireGuard installer at `url`, signed by `signer` (empty: unsigned).
    void offerInstaller(const QString& url, const QString& signer);
    void placePrivilegedServiceProgram();
    /// A folder that is a junction to `target` (any user can make one): tools that follow it act on the target.
    void makeJunction(const QString& path, const QString& target);
    /// Installs and starts the privileged service (as a finished elevated set-up would).
    void startPrivilegedService();
    /// Installs the tunnel service from `config` as the elevated script does and opens it to interactive users.
    void installTunnelService(const QString& config, bool running);
    /// The tunnel service stopped outside the client (by hand, or a crash).
    void stopTunnelOutside();
    /// Ends a process; watchdogs waiting for it act.
    void endProcess(qint64 pid);
    void denyUserWrite(const QString& path) { m_deniedWrites.insert(key(path)); }
    void setAcl(const QString& path, SimAcl acl) { m_acls.insert(key(path), std::move(acl)); }
    void hang(const QString& program, const QStringList& leadingArguments = {});
    void hangScript(const QString& scriptContains);
    /// Every matching run takes `delay` first (a service that is slow to start, say).
    void slow(const QString& program, const QStringList& leadingArguments, std::chrono::milliseconds delay);
    /// The next `times` matching runs (all when -1) give `result`.
    void answer(const QString& program, const QStringList& leadingArguments, ProcessResult result, int times = -1);
    /// Runs a .bat/.cmd file as administrator, as the elevated prompt would.
    QCoro::Task<int> runBatchElevated(QString path);

    // ---- the model (tests read and set these) ----
    ElevationAnswer elevation = ElevationAnswer::Accept;
    int elevationPrompts = 0;
    /// Milliseconds since the clock's start at which the last prompt was answered.
    qint64 lastPromptAt = -1;
    QMap<QString, SimTunnelService> tunnels; // by tunnel name
    bool privilegedServiceInstalled = false;
    bool privilegedServiceRunning = false;
    /// When set, the pipe client prints this instead of asking the service.
    std::optional<QString> pipeOutputOverride;
    QStringList pipeCommands;
    QMap<QString, SimFirewallProfile> firewallProfiles;
    QMap<QString, QString> firewallRules;  // name -> the rest of its add line
    QMap<QString, QString> junctions;      // folder key -> the path it points to
    QMap<QString, QString> scheduledTasks; // name -> the /TR command
    TrafficCounters tunnelTraffic;
    QList<QStringList> commandLog;
    /// Lines and commands the host did not understand; a clean run leaves this empty.
    QStringList problems;
    QMap<QString, QString> environmentVariables;
    qint64 clientPid = 4242;
    /// HKEY_CURRENT_USER: key path (lower case, as Windows compares them) -> value name (lower case) -> text.
    QMap<QString, QMap<QString, QString>> userRegistry;
    /// False: the user's hive refuses writes (a policy, say).
    bool userRegistryWritable = true;

    bool outboundBlocked() const;
    QStringList killSwitchRuleNames() const;
    SimAcl acl(const QString& path) const { return m_acls.value(key(path)); }
    bool isRunning(qint64 pid) const { return m_runningPids.contains(pid); }
    QList<qint64> watchdogPids() const { return m_watchdogs.keys(); }
    bool tunnelRunning() const;
    QString fileText(const QString& path) const;

    // ---- ProcessRunner ----
    QCoro::Task<ProcessResult> run(QString program, QStringList arguments, std::chrono::milliseconds limit) override;
    std::optional<qint64> startDetached(const QString& program, const QStringList& arguments) override;
    bool kill(qint64 pid) override;

    // ---- FileSystem (as the user) ----
    bool exists(const QString& path) const override;
    bool isFile(const QString& path) const override;
    bool isDirectory(const QString& path) const override;
    std::optional<QByteArray> readFile(const QString& path) const override;
    bool writeFile(const QString& path, const QByteArray& content) override;
    bool removeFile(const QString& path) override;
    bool makePath(const QString& path) override;
    QStringList listFiles(const QString& path) const override;
    qint64 fileSize(const QString& path) const override;

    // ---- Environment ----
    QString variable(const QString& name) const override { return environmentVariables.value(name); }
    QString applicationDir() const override { return QStringLiteral("C:\\Program Files\\KorvaneVPN"); }
    QString documentsDir() const override { return QStringLiteral("C:\\Users\\alice\\Documents"); }
    QString appDataDir() const override { return QStringLiteral("C:\\Users\\alice\\AppData\\Roaming\\KorvaneVPN"); }
    qint64 processId() const override { return clientPid; }

    // ---- NetworkInterfaces ----
    QStringList names() const override;
    std::optional<TrafficCounters> counters(const QString& name) const override;

    // ---- UserRegistry ----
    std::optional<QString> readString(const QString& subKey, const QString& name) const override;
    bool writeString(const QString& subKey, const QString& name, const QString& value) override;
    bool removeValue(const QString& subKey, const QString& name) override;

private:
    struct Watchdog {
        qint64 watchedPid = 0;
        QString service;
        int attempts = 1;
    };
    /// The watchdog's loop once its client is gone: a stop as the user each second until the service no longer runs.
    QCoro::Task<> stopAsWatchdog(Watchdog watchdog);
    struct BatchState;

    static QString key(const QString& path);
    static QString parentOf(const QString& path);
    bool writeAny(const QString& path, const QByteArray& content, bool elevated);
    bool makePathAny(const QString& path);

    QCoro::Task<ProcessResult> execute(QString program, QStringList arguments, std::chrono::milliseconds limit,
                                       bool elevated);
    ProcessResult runTool(const QString& program, const QStringList& arguments, bool elevated);
    ProcessResult net(const QStringList& arguments, bool elevated);
    ProcessResult sc(const QStringList& arguments, bool elevated);
    ProcessResult icacls(const QStringList& arguments, bool elevated);
    ProcessResult netsh(const QStringList& arguments, bool elevated);
    ProcessResult wireguard(const QStringList& arguments, bool elevated);
    ProcessResult privilegedServiceProgram(const QStringList& arguments, bool elevated);
    ProcessResult schtasksCreate(const QStringList& arguments, bool elevated);
    QCoro::Task<ProcessResult> schtasks(QStringList arguments, bool elevated);
    QCoro::Task<ProcessResult> powershell(QStringList arguments, std::chrono::milliseconds limit);
    QCoro::Task<ProcessResult> elevatedStart(QString what, QString target, std::chrono::milliseconds limit);
    QString pipeAnswer(const QString& command);
    void startTunnel(SimTunnelService& service);
    bool userMayControl(const QString& serviceName) const;
    void firewallPolicy(const QString& inbound, const QString& outbound);

    QCoro::Task<int> runBatch(QString path, bool elevated);
    QCoro::Task<> runBatchLines(QStringList lines, BatchState& state, QString* captured);
    QCoro::Task<int> runBatchCommand(QString line, BatchState& state, QString* captured);

    ManualClock& m_clock;
    struct File {
        QString path;
        QByteArray content;
    };
    QMap<QString, File> m_files;
    QMap<QString, QString> m_directories; // key -> path
    QMap<QString, QString> m_signatures;  // file key -> signer
    QMap<QString, QString> m_downloads;   // url -> signer
    QMap<QString, SimAcl> m_acls;
    QSet<QString> m_deniedWrites;
    QList<SimCommandRule> m_rules;
    QSet<qint64> m_runningPids;
    QMap<qint64, Watchdog> m_watchdogs;
    qint64 m_nextPid = 7000;
};
