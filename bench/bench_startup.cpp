// Start-up of the real client against a bare Qt Widgets window, and what the client costs while nothing moves.
//
//   bench_startup [--pairs N]      N alternated rounds (20 by default), offscreen and, when Xvfb is installed,
//                                  under an Xvfb of our own: medians of the time from process start to the first
//                                  frame and of the peak memory at that frame, and of a signed-in client's time to
//                                  its main window ready and resident memory there, their ratios to a bare window's
//                                  first frame, then the lines "startup_ratio_offscreen",
//                                  "main_window_ratio_offscreen", "main_window_rss_ratio", "startup_ratio_x11" and
//                                  "peak_rss_ratio".
//   bench_startup --idle [--seconds S]
//                                  CPU and wake-ups over S seconds (60 by default) on a first start waiting at the
//                                  consent dialog, then signed in at the main window, and the resident memory at the
//                                  end against a bare window's: "idle_cpu_pct_consent", "idle_cpu_pct_main" and
//                                  "idle_rss_ratio". Then, where network namespaces can be made (as root), the
//                                  client connected through the network lab (connected_lab.sh: the tunnel helper,
//                                  the demo service and real WireGuard servers) with its window shown:
//                                  "idle_cpu_pct_connected" and "wakeups_per_s_connected", and for information the
//                                  same two for the helper and wireguard-go ("..._helper", "..._wireguard_go").
//                                  Beside them a yardstick: a bare window whose label changes once a second, with
//                                  Qt's default X11 transport (a shared image), measured the same way
//                                  ("idle_cpu_pct_clock_floor", "wakeups_per_s_clock_floor").
//   bench_startup --idle --connected-only [--seconds S]
//                                  only the connected run.
//   --client-core N --display-core M
//                                  the measured programs (the client and the yardstick windows) on core N; Xvfb,
//                                  the lab and the bench itself on core M, so that none of them pre-empts the other.
//
// Wake-ups are voluntary context switches (a thread slept and was woken); involuntary ones (pre-emptions) are
// printed beside them. Each idle figure is followed by the threads that woke, per thread name.
//
// Both programs report their first frame on stderr; the bench stops the child there, reads its peak resident size
// from /proc and ends it. Every child runs with a profile of its own under a temporary folder.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include "connected_lab.h"
#include "virtual_display.h"

#include <algorithm>
#include <csignal>
#include <sched.h>
#include <optional>
#include <vector>

namespace {

const QByteArray firstFrameMarker = QByteArrayLiteral("First frame drawn");
constexpr int childLimitMs = 20000;

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

/// A field of /proc/<pid>/status, in its own unit (kB for sizes).
qint64 statusField(const QString& statusPath, const QByteArray& name) {
    QFile file(statusPath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

/// A folder that stands in for a user's home: config, data, cache and runtime folders of its own.
class Profile {
public:
    Profile() {
        for (const char* folder : {"config", "data", "cache", "runtime", "Documents"})
            QDir(m_root.path()).mkpath(QLatin1String(folder));
        QFile::setPermissions(path("runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString path(const char* folder) const { return m_root.filePath(QLatin1String(folder)); }

    /// A stored sign-in with the consent given, as the client keeps them (a plain token is read as it is), and
    /// any further preferences.
    void signIn(const QString& token = QStringLiteral("bench-token"), const QJsonObject& more = {}) const {
        const QString folder = path("config") + QStringLiteral("/KorvaneVPN/KorvaneVPN");
        QDir().mkpath(folder);
        QJsonObject preferences = more;
        preferences.insert(QStringLiteral("bearer_token"), token);
        preferences.insert(QStringLiteral("vpn_data_consent_given"), true);
        QFile file(folder + QStringLiteral("/preferences.json"));
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument(preferences).toJson(QJsonDocument::Compact));
    }

    QProcessEnvironment environment(const QString& platform, const QString& display) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_root.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("default.debug=true"));
        if (display.isEmpty())
            environment.remove(QStringLiteral("DISPLAY"));
        else
            environment.insert(QStringLiteral("DISPLAY"), display);
        return environment;
    }

private:
    QTemporaryDir m_root;
};

/// The core measured programs run on (--client-core), when one is given; -1 otherwise.
int measuredCore = -1;

/// Binds the calling process (and what it starts later) to `core`.
bool bindToCore(int core) {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    CPU_SET(core, &cores);
    return ::sched_setaffinity(0, sizeof(cores), &cores) == 0;
}

/// A child program with its stderr read as it comes; ended (killed) when this goes. It runs on the measured core
/// when one is given, apart from the display server, the lab and this bench.
class Child {
public:
    Child(const QString& program, const QProcessEnvironment& environment, const QStringList& arguments = {}) {
        if (measuredCore >= 0)
            m_process.setChildProcessModifier([] { bindToCore(measuredCore); });
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setReadChannel(QProcess::StandardError);
        m_clock.start();
        m_process.start(program, arguments);
    }
    ~Child() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    const QByteArray& log() const { return m_log; }

    /// Reads stderr until `marker` shows; the time since the start in ms, nothing when it never came.
    std::optional<double> waitFor(const QByteArray& marker, int limitMs = childLimitMs) {
        while (!m_log.contains(marker)) {
            const qint64 left = limitMs - m_clock.elapsed();
            if (left <= 0 || m_process.state() == QProcess::NotRunning)
                return std::nullopt;
            m_process.waitForReadyRead(int(left));
            m_log += m_process.readAllStandardError();
        }
        return double(m_clock.nsecsElapsed()) / 1e6;
    }

    /// Keeps reading stderr (so that the child never blocks on a full pipe) for `ms`.
    void drainFor(int ms) {
        QElapsedTimer spent;
        spent.start();
        while (spent.elapsed() < ms) {
            if (m_process.state() == QProcess::NotRunning) {
                QThread::msleep(ulong(std::max<qint64>(0, ms - spent.elapsed())));
                return;
            }
            m_process.waitForReadyRead(int(std::max<qint64>(1, ms - spent.elapsed())));
            m_log += m_process.readAllStandardError();
        }
    }

    /// The line of the log that holds `marker`.
    QByteArray lineWith(const QByteArray& marker) const {
        const qsizetype at = m_log.indexOf(marker);
        const qsizetype start = m_log.lastIndexOf('\n', at) + 1;
        const qsizetype end = m_log.indexOf('\n', at);
        return m_log.mid(start, end < 0 ? -1 : end - start);
    }

private:
    QProcess m_process;
    QElapsedTimer m_clock;
    QByteArray m_log;
};

struct FirstFrame {
    double ms = 0;
    double peakMiB = 0;
    /// Resident at the marker (the peak can be higher: start-up frees what it only needed for a moment).
    double residentMiB = 0;
    QByteArray line;
};

std::optional<FirstFrame> runToFirstFrame(const QString& program, const QProcessEnvironment& environment,
                                          const QByteArray& marker = firstFrameMarker) {
    Child child(program, environment);
    const std::optional<double> ms = child.waitFor(marker);
    if (!ms) {
        out() << "  " << QFileInfo(program).fileName() << " never said \"" << marker << "\"; its log:\n"
              << child.log() << Qt::endl;
        return std::nullopt;
    }
    // Held still so that the peak is the one at the marker.
    ::kill(pid_t(child.pid()), SIGSTOP);
    const QString status = QStringLiteral("/proc/%1/status").arg(child.pid());
    return FirstFrame{*ms, double(statusField(status, "VmHWM")) / 1024.0, double(statusField(status, "VmRSS")) / 1024.0,
                      child.lineWith(marker)};
}

const QByteArray mainWindowMarker = QByteArrayLiteral("Main window ready");

struct Comparison {
    double clientMs = 0, bareMs = 0, clientMiB = 0, bareMiB = 0;
    /// A signed-in client to its main window (not the splash): time, and resident memory there and the bare
    /// window's at its first frame.
    double mainWindowMs = 0, mainWindowResidentMiB = 0, bareResidentMiB = 0;
    double timeRatio() const { return bareMs > 0 ? clientMs / bareMs : 0; }
    double memoryRatio() const { return bareMiB > 0 ? clientMiB / bareMiB : 0; }
    double mainWindowRatio() const { return bareMs > 0 ? mainWindowMs / bareMs : 0; }
    double mainWindowMemoryRatio() const { return bareResidentMiB > 0 ? mainWindowResidentMiB / bareResidentMiB : 0; }
};

std::optional<Comparison> comparePairs(const QString& label, const QString& platform, const QString& display,
                                       int pairs) {
    const Profile profile;
    const QProcessEnvironment environment = profile.environment(platform, display);
    const Profile signedIn;
    signedIn.signIn();
    const QProcessEnvironment signedInEnvironment = signedIn.environment(platform, display);
    std::vector<double> clientMs, bareMs, clientMiB, bareMiB, mainMs, mainResidentMiB, bareResidentMiB;
    QByteArray clientLine;
    // One round first that is not counted: it fills the page cache and makes the clients' data keys.
    for (int pair = -1; pair < pairs; ++pair) {
        // Rotate which one goes first, so that none always follows another.
        std::optional<FirstFrame> client, bare, main;
        for (int turn = 0; turn < 3; ++turn) {
            switch ((turn + pair + 1) % 3) {
            case 0:
                client = runToFirstFrame(QStringLiteral(KORVANE_CLIENT_EXECUTABLE), environment);
                break;
            case 1:
                bare = runToFirstFrame(QStringLiteral(KORVANE_BARE_WINDOW_EXECUTABLE), environment);
                break;
            default:
                main =
                    runToFirstFrame(QStringLiteral(KORVANE_CLIENT_EXECUTABLE), signedInEnvironment, mainWindowMarker);
            }
        }
        if (!client || !bare || !main)
            return std::nullopt;
        if (pair < 0)
            continue;
        clientMs.push_back(client->ms);
        bareMs.push_back(bare->ms);
        clientMiB.push_back(client->peakMiB);
        bareMiB.push_back(bare->peakMiB);
        mainMs.push_back(main->ms);
        mainResidentMiB.push_back(main->residentMiB);
        bareResidentMiB.push_back(bare->residentMiB);
        clientLine = client->line;
    }
    Comparison result{median(clientMs), median(bareMs),          median(clientMiB),      median(bareMiB),
                      median(mainMs),   median(mainResidentMiB), median(bareResidentMiB)};
    out() << label << ", " << pairs << " alternated rounds, medians:\n"
          << "  start to first frame: client " << result.clientMs << " ms (spread "
          << *std::min_element(clientMs.begin(), clientMs.end()) << "-"
          << *std::max_element(clientMs.begin(), clientMs.end()) << "), bare window " << result.bareMs << " ms (spread "
          << *std::min_element(bareMs.begin(), bareMs.end()) << "-" << *std::max_element(bareMs.begin(), bareMs.end())
          << "), ratio " << result.timeRatio() << "\n"
          << "  peak memory at the first frame: client " << result.clientMiB << " MiB, bare window " << result.bareMiB
          << " MiB, ratio " << result.memoryRatio() << "\n"
          << "  start to the main window ready (signed in): " << result.mainWindowMs << " ms (spread "
          << *std::min_element(mainMs.begin(), mainMs.end()) << "-" << *std::max_element(mainMs.begin(), mainMs.end())
          << "), ratio to the bare window's first frame " << result.mainWindowRatio() << "\n"
          << "  resident memory at the main window " << result.mainWindowResidentMiB << " MiB, bare window at its "
          << "first frame " << result.bareResidentMiB << " MiB, ratio " << result.mainWindowMemoryRatio() << "\n"
          << "  the client's first frame: " << clientLine.trimmed() << Qt::endl;
    return result;
}

int runStartupComparison(int pairs) {
    out().setRealNumberNotation(QTextStream::FixedNotation);
    out().setRealNumberPrecision(2);
    const std::optional<Comparison> offscreen =
        comparePairs(QStringLiteral("offscreen"), QStringLiteral("offscreen"), QString(), pairs);
    if (!offscreen)
        return 1;
    std::optional<Comparison> x11;
    {
        const VirtualDisplay display;
        if (display.name().isEmpty())
            out() << "X11: no Xvfb could be started; skipped" << Qt::endl;
        else
            x11 = comparePairs(QStringLiteral("X11 (Xvfb %1)").arg(display.name()), QStringLiteral("xcb"),
                               display.name(), pairs);
    }
    out() << "startup_ratio_offscreen " << offscreen->timeRatio() << "\n";
    out() << "main_window_ratio_offscreen " << offscreen->mainWindowRatio() << "\n";
    out() << "main_window_rss_ratio " << offscreen->mainWindowMemoryRatio() << "\n";
    if (x11)
        out() << "startup_ratio_x11 " << x11->timeRatio() << "\n";
    // The larger of the two, so that neither platform hides the other.
    const double memoryRatio = std::max(offscreen->memoryRatio(), x11 ? x11->memoryRatio() : 0.0);
    out() << "peak_rss_ratio " << memoryRatio << Qt::endl;
    return 0;
}

/// CPU time (ns) and context switches: voluntary ones are wake-ups (the thread slept and was woken), involuntary
/// ones are pre-emptions (the thread was running and another took the core).
struct Usage {
    qint64 cpuNs = 0;
    qint64 wakeUps = 0;
    qint64 preemptions = 0;
};

/// One thread's name (as the kernel has it) and what it used.
struct ThreadUsage {
    QByteArray name;
    Usage usage;
};

/// What the child's threads used since start(): sampled often, per thread, so that a thread that ends in the
/// meantime keeps what it used up to its last sample.
class UsageTracker {
public:
    explicit UsageTracker(qint64 pid) : m_tasks(QStringLiteral("/proc/%1/task").arg(pid)) {}

    void start() {
        m_before = sample();
        m_latest = m_before;
    }
    void update() {
        const QHash<QString, ThreadUsage> now = sample();
        for (auto it = now.begin(); it != now.end(); ++it)
            m_latest[it.key()] = it.value();
    }
    /// Per thread, threads of the same name summed (the pool's and the like), busiest first.
    std::vector<ThreadUsage> byThread() const {
        QHash<QByteArray, Usage> named;
        for (auto it = m_latest.begin(); it != m_latest.end(); ++it) {
            const Usage before = m_before.value(it.key()).usage;
            Usage& sum = named[it->name];
            sum.cpuNs += it->usage.cpuNs - before.cpuNs;
            sum.wakeUps += it->usage.wakeUps - before.wakeUps;
            sum.preemptions += it->usage.preemptions - before.preemptions;
        }
        std::vector<ThreadUsage> threads;
        for (auto it = named.begin(); it != named.end(); ++it)
            threads.push_back(ThreadUsage{it.key(), it.value()});
        std::sort(threads.begin(), threads.end(), [](const ThreadUsage& a, const ThreadUsage& b) {
            return a.usage.wakeUps != b.usage.wakeUps ? a.usage.wakeUps > b.usage.wakeUps : a.name < b.name;
        });
        return threads;
    }
    Usage used() const {
        Usage total;
        for (const ThreadUsage& thread : byThread()) {
            total.cpuNs += thread.usage.cpuNs;
            total.wakeUps += thread.usage.wakeUps;
            total.preemptions += thread.usage.preemptions;
        }
        return total;
    }

private:
    QHash<QString, ThreadUsage> sample() const {
        QHash<QString, ThreadUsage> threads;
        for (const QString& task : m_tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            ThreadUsage thread;
            QFile schedstat(m_tasks.filePath(task + QStringLiteral("/schedstat")));
            if (schedstat.open(QIODevice::ReadOnly))
                thread.usage.cpuNs = schedstat.readAll().split(' ').value(0).toLongLong();
            QFile comm(m_tasks.filePath(task + QStringLiteral("/comm")));
            if (comm.open(QIODevice::ReadOnly))
                thread.name = comm.readAll().trimmed();
            const QString status = m_tasks.filePath(task + QStringLiteral("/status"));
            thread.usage.wakeUps = statusField(status, "voluntary_ctxt_switches");
            thread.usage.preemptions = statusField(status, "nonvoluntary_ctxt_switches");
            threads.insert(task, thread);
        }
        return threads;
    }

    QDir m_tasks;
    QHash<QString, ThreadUsage> m_before;
    QHash<QString, ThreadUsage> m_latest;
};

struct Idle {
    double cpuPercent = 0;
    double wakeUpsPerSecond = 0;
    double preemptionsPerSecond = 0;
    /// Resident at the end of the idle time.
    double residentMiB = 0;
    std::vector<ThreadUsage> threads;
};

/// What `pids` used over `seconds` while `child`'s stderr is kept read, per process in the same order.
std::vector<Idle> measureProcesses(Child& child, const std::vector<qint64>& pids, int seconds) {
    std::vector<UsageTracker> trackers;
    for (const qint64 pid : pids)
        trackers.emplace_back(pid);
    for (UsageTracker& tracker : trackers)
        tracker.start();
    for (int tick = 0; tick < seconds * 10; ++tick) {
        child.drainFor(100);
        for (UsageTracker& tracker : trackers)
            tracker.update();
    }
    std::vector<Idle> idle;
    for (size_t index = 0; index < pids.size(); ++index) {
        const Usage used = trackers[index].used();
        const double residentMiB =
            double(statusField(QStringLiteral("/proc/%1/status").arg(pids[index]), "VmRSS")) / 1024.0;
        idle.push_back(Idle{100.0 * double(used.cpuNs) / (double(seconds) * 1e9), double(used.wakeUps) / seconds,
                            double(used.preemptions) / seconds, residentMiB, trackers[index].byThread()});
    }
    return idle;
}

void report(const QString& label, int seconds, const Idle& idle) {
    out() << label << " over " << seconds << " s: " << idle.cpuPercent << " % of a core, " << idle.wakeUpsPerSecond
          << " wake-ups/s (and " << idle.preemptionsPerSecond << " pre-emptions/s), " << idle.residentMiB
          << " MiB resident at the end" << Qt::endl;
    for (const ThreadUsage& thread : idle.threads) {
        if (thread.usage.wakeUps == 0 && thread.usage.preemptions == 0)
            continue;
        out() << "    thread " << thread.name << ": " << double(thread.usage.wakeUps) / seconds << " wake-ups/s, "
              << double(thread.usage.preemptions) / seconds << " pre-emptions/s, "
              << 100.0 * double(thread.usage.cpuNs) / (double(seconds) * 1e9) << " % of a core" << Qt::endl;
    }
}

/// `reached` is the line the child prints once it shows what is to be measured: a run that never gets there (a
/// client left on its splash) gives no figure.
std::optional<Idle> measureIdle(const QString& label, const Profile& profile, const QString& platform,
                                const QString& display, int settleMs, int seconds,
                                const QString& program = QStringLiteral(KORVANE_CLIENT_EXECUTABLE),
                                const QByteArray& reached = firstFrameMarker) {
    Child child(program, profile.environment(platform, display));
    if (!child.waitFor(reached)) {
        out() << label << ": the child never printed \"" << reached << "\"; its log:\n" << child.log() << Qt::endl;
        return std::nullopt;
    }
    child.drainFor(settleMs);
    const Idle idle = measureProcesses(child, {child.pid()}, seconds).front();
    // A child that ended meanwhile has no resident size to report.
    if (!child.running()) {
        out() << label << ": the child ended while measured; its log:\n" << child.log() << Qt::endl;
        return std::nullopt;
    }
    report(label, seconds, idle);
    return idle;
}

const QByteArray connectedMarker = QByteArrayLiteral("Stage -> connected");
constexpr int connectLimitMs = 40000;

struct ConnectedIdle {
    Idle client, helper, wireguardGo;
};

/// The real client in the lab's user namespace, signed in and connecting on its own to the first catalogue server
/// (as a user with auto-connect does), measured once the tunnel is up and things have settled; with the helper and
/// the user-side WireGuard process beside it.
std::optional<ConnectedIdle> measureConnected(const ConnectedLab& lab, const QString& platform, const QString& display,
                                              int seconds) {
    const Profile profile;
    profile.signIn(lab.token(), QJsonObject{{QStringLiteral("auto_connect"), true},
                                            {QStringLiteral("selected_server"), QString::fromUtf8(lab.serverJson())}});
    QProcessEnvironment environment = profile.environment(platform, display);
    environment.insert(QStringLiteral("KORVANE_TUNNEL_HELPER_SOCKET"), lab.helperSocket());
    environment.insert(QStringLiteral("KORVANE_IP_LOOKUP_URL"), ConnectedLab::ipLookupUrl());
    // `ip netns exec` execs the client in its place: the child's process id is the client's.
    Child child(QStringLiteral("ip"), environment,
                {QStringLiteral("netns"), QStringLiteral("exec"), lab.userNamespace(),
                 QStringLiteral(KORVANE_CLIENT_EXECUTABLE)});
    if (!child.waitFor(connectedMarker, connectLimitMs)) {
        out() << "connected: the client did not connect; its log:\n" << child.log() << Qt::endl;
        return std::nullopt;
    }
    // The aftermath of a connect (the public address, the notice, the button's ripple) is over within this.
    child.drainFor(10000);
    const qint64 wireguardGo = lab.wireguardGoPid();
    if (wireguardGo == 0) {
        out() << "connected: no wireguard-go runs in " << lab.userNamespace() << Qt::endl;
        return std::nullopt;
    }
    const std::vector<Idle> idle = measureProcesses(child, {child.pid(), lab.helperPid(), wireguardGo}, seconds);
    const qsizetype lastStage = child.log().lastIndexOf("Stage -> ");
    if (child.log().mid(lastStage, connectedMarker.size()) != connectedMarker) {
        out() << "connected: the tunnel did not stay up while measured; the client's log:\n" << child.log() << Qt::endl;
        return std::nullopt;
    }
    report(QStringLiteral("connected, window shown: the client"), seconds, idle[0]);
    report(QStringLiteral("connected: the tunnel helper"), seconds, idle[1]);
    report(QStringLiteral("connected: wireguard-go"), seconds, idle[2]);
    return ConnectedIdle{idle[0], idle[1], idle[2]};
}

/// The connected figures' lines; without network namespaces the lab cannot be built and the run says so.
bool runConnectedIdle(const QString& platform, const QString& display, int seconds) {
    QString reason;
    bool unavailable = false;
    const std::unique_ptr<ConnectedLab> lab = ConnectedLab::start(&reason, &unavailable);
    if (!lab) {
        out() << (unavailable ? "connected: skipped, " : "connected: the lab could not be brought up: ") << reason
              << Qt::endl;
        return unavailable;
    }
    // The yardstick: what a running time costs a bare Qt window on this display as Qt sets it up by default.
    const std::optional<Idle> floor =
        measureIdle(QStringLiteral("clock floor: a bare window whose label changes each second"), Profile(), platform,
                    display, 2000, seconds, QStringLiteral(KORVANE_CLOCK_WINDOW_EXECUTABLE));
    const std::optional<ConnectedIdle> connected = measureConnected(*lab, platform, display, seconds);
    if (!connected || !floor)
        return false;
    out() << "idle_cpu_pct_connected " << connected->client.cpuPercent << "\n"
          << "wakeups_per_s_connected " << connected->client.wakeUpsPerSecond << "\n"
          << "idle_cpu_pct_clock_floor " << floor->cpuPercent << "\n"
          << "wakeups_per_s_clock_floor " << floor->wakeUpsPerSecond << "\n"
          << "preemptions_per_s_connected " << connected->client.preemptionsPerSecond << "\n"
          << "idle_cpu_pct_connected_helper " << connected->helper.cpuPercent << "\n"
          << "wakeups_per_s_connected_helper " << connected->helper.wakeUpsPerSecond << "\n"
          << "preemptions_per_s_connected_helper " << connected->helper.preemptionsPerSecond << "\n"
          << "idle_cpu_pct_connected_wireguard_go " << connected->wireguardGo.cpuPercent << "\n"
          << "wakeups_per_s_connected_wireguard_go " << connected->wireguardGo.wakeUpsPerSecond << "\n"
          << "preemptions_per_s_connected_wireguard_go " << connected->wireguardGo.preemptionsPerSecond << Qt::endl;
    return true;
}

int runIdle(int seconds, bool connectedOnly) {
    out().setRealNumberNotation(QTextStream::FixedNotation);
    out().setRealNumberPrecision(3);
    const VirtualDisplay display;
    const QString platform = display.name().isEmpty() ? QStringLiteral("offscreen") : QStringLiteral("xcb");
    out() << "idle, on " << (display.name().isEmpty() ? QStringLiteral("offscreen") : display.name()) << Qt::endl;
    if (connectedOnly)
        return runConnectedIdle(platform, display.name(), seconds) ? 0 : 1;
    // A first start: the splash asks for consent after two seconds and waits for an answer.
    const Profile firstStart;
    const std::optional<Idle> consent =
        measureIdle(QStringLiteral("at the consent dialog"), firstStart, platform, display.name(), 4000, seconds);
    // Signed in with consent: the splash leads to the main window.
    const Profile signedIn;
    signedIn.signIn();
    const std::optional<Idle> main =
        measureIdle(QStringLiteral("at the main window"), signedIn, platform, display.name(), 6000, seconds,
                    QStringLiteral(KORVANE_CLIENT_EXECUTABLE), mainWindowMarker);
    // The yardstick for memory: a bare window at its first frame, on the same display.
    const std::optional<FirstFrame> bare = runToFirstFrame(QStringLiteral(KORVANE_BARE_WINDOW_EXECUTABLE),
                                                           firstStart.environment(platform, display.name()));
    if (!consent || !main || !bare)
        return 1;
    out() << "bare window at its first frame: " << bare->residentMiB << " MiB resident" << Qt::endl;
    out() << "idle_cpu_pct_consent " << consent->cpuPercent << "\n"
          << "idle_cpu_pct_main " << main->cpuPercent << "\n"
          << "idle_rss_ratio " << main->residentMiB / bare->residentMiB << Qt::endl;
    return runConnectedIdle(platform, display.name(), seconds) ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const auto valueAfter = [&arguments](const QString& option, int fallback) {
        const qsizetype at = arguments.indexOf(option);
        return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1].toInt() : fallback;
    };
    // The display server, the lab and this bench keep off the measured core, so that they do not pre-empt it.
    const int displayCore = valueAfter(QStringLiteral("--display-core"), -1);
    if (displayCore >= 0 && !bindToCore(displayCore))
        qWarning("cannot bind to core %d", displayCore);
    measuredCore = valueAfter(QStringLiteral("--client-core"), -1);
    if (arguments.contains(QStringLiteral("--idle")))
        return runIdle(std::max(1, valueAfter(QStringLiteral("--seconds"), 60)),
                       arguments.contains(QStringLiteral("--connected-only")));
    return runStartupComparison(std::max(1, valueAfter(QStringLiteral("--pairs"), 20)));
}
