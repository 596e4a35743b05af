/*
 * Builds a throwaway network lab of Linux namespaces with the ip and wg tools. A client namespace
 * is tied to each server namespace by a veth pair with an IPv4 /30 and an IPv6 /64, and each
 * server runs wireguard-go. An optional namespace sits behind the client and routes through it.
 * setUp and addNetworkBehind chain commands through step, which stops at the first failure and
 * keeps its message in m_error. The tunnel helper runs in the client namespace under a private
 * mount namespace with reduced privileges. setUp comes first; tearDown, also run by the
 * destructor, removes whatever setUp or addNetworkBehind began.
 */
#include "netns_lab.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

namespace {

// Set by the build and left empty otherwise, which unavailableReason reports as the helper not
// being built.
const char* const kHelperPath =
#ifdef KORVANE_TUNNEL_HELPER_PATH
    KORVANE_TUNNEL_HELPER_PATH;
#else
    "";
#endif

// Joins the lab prefix, the letter v, the server index and a side letter: prefix kv4242, index 0
// and side c give kv4242v0c. Here c is the client end and s the server end.
QString veth(const QString& prefix, int index, char side) {
    return QStringLiteral("%1v%2%3").arg(prefix).arg(index).arg(QLatin1Char(side));
}

} // namespace

// The start and the finish may each take up to limitMs. If either runs out, the result is returned
// untouched; a process that will not finish is killed and given one more second. Output and errors
// share one channel.
LabRun NetnsLab::run(const QString& program, const QStringList& arguments, const QByteArray& input, int limitMs) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    LabRun result;
    if (!process.waitForStarted(limitMs))
        return result;
    process.write(input);
    // Closing stdin after writing lets programs that read to the end of input, such as wg pubkey,
    // finish.
    process.closeWriteChannel();
    if (!process.waitForFinished(limitMs)) {
        process.kill();
        process.waitForFinished(1000);
        return result;
    }
    // Exit code -1 stands for a crash, since exitCode only has meaning after a normal exit.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

bool NetnsLab::skipRequested() {
    // Only the exact value 1 skips; any other value, or none, does not.
    return qEnvironmentVariable("KORVANE_SKIP_NETNS") == QLatin1String("1");
}

// Returns an empty string when the lab can run, or else the first reason it cannot. Checks run in
// order: each tool on the PATH, the helper build, root, and last a real namespace made and deleted
// again under a name holding this process's ID.
QString NetnsLab::unavailableReason() {
    for (const char* tool : {"ip", "wg", "wireguard-go", "nft", "unshare", "ping", "setpriv", "prlimit"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return QStringLiteral("%1 is missing (scripts/setup installs it)").arg(QLatin1String(tool));
    if (QString(QLatin1String(kHelperPath)).isEmpty())
        return QStringLiteral("korvane-tunnel-helper was not built");
    if (::geteuid() != 0)
        return QStringLiteral("namespace tests need root with CAP_NET_ADMIN");
    const QString probe = QStringLiteral("kvprobe%1").arg(QCoreApplication::applicationPid());
    const LabRun made = run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("add"), probe});
    if (!made.ok())
        return QStringLiteral("cannot make a network namespace (CAP_NET_ADMIN missing?): ") + made.output.trimmed();
    run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("delete"), probe});
    return QString();
}

QByteArray NetnsLab::originalResolvConf() {
    return QByteArrayLiteral("# lab resolver\nnameserver 192.0.2.53\noptions edns0 trust-ad\n");
}

// The prefix carries the process ID modulo 100000, at most five digits, so labs of test processes
// running at once differ unless their IDs share the last five digits. For example, pid 1234567
// adds 34567.
NetnsLab::NetnsLab(int servers, const QString& prefix)
    : m_servers(servers), m_prefix(prefix + QString::number(QCoreApplication::applicationPid() % 100000)),
      m_clientNamespace(m_prefix + QStringLiteral("c")) {}

NetnsLab::~NetnsLab() {
    tearDown();
}

QString NetnsLab::serverNamespace(int index) const {
    return m_prefix + QStringLiteral("s%1").arg(index);
}

QString NetnsLab::serverUnderlay(int index) const {
    return QStringLiteral("198.51.100.%1").arg(index * 4 + 2);
}

// Server end of the IPv6 underlay, one /64 per server; the client end is ::1 in the same /64, so
// index 0 uses 2001:db8:1::1 and ::2.
QString NetnsLab::serverUnderlay6(int index) const {
    return QStringLiteral("2001:db8:%1::2").arg(index + 1);
}

QString NetnsLab::serverTunnelAddress(int index) const {
    return QStringLiteral("10.66.0.%1").arg(index == 0 ? 1 : 100 + index);
}

// After the first failure, every later step is skipped and returns false. A long sequence
// therefore needs no check per call, and m_error names the command that failed first, with its
// output.
bool NetnsLab::step(const QString& program, const QStringList& arguments, const QByteArray& input) {
    if (!m_error.isEmpty())
        return false;
    const LabRun result = run(program, arguments, input);
    if (!result.ok())
        m_error = QStringLiteral("%1 %2: %3").arg(program, arguments.join(QLatin1Char(' ')), result.output.trimmed());
    return result.ok();
}

bool NetnsLab::setUp() {
    if (!m_dir.isValid())
        return false;
    // Others may read and enter the lab folder, while only the owner may write to it.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                            QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    QFile resolv(resolvConfPath());
    if (!resolv.open(QIODevice::WriteOnly) || resolv.write(originalResolvConf()) < 0)
        return false;
    resolv.close();

    // Gets a private key from wg genkey, then its public key from wg pubkey, which reads the
    // private key on stdin; returns them as private, public.
    auto keyPair = [this] {
        const QString privateKey = run(QStringLiteral("wg"), {QStringLiteral("genkey")}).output.trimmed();
        const QString publicKey =
            run(QStringLiteral("wg"), {QStringLiteral("pubkey")}, privateKey.toLatin1()).output.trimmed();
        return QStringList{privateKey, publicKey};
    };
    // Set before the first namespace exists, so tearDown also cleans up a setup that failed
    // halfway.
    m_made = true;
    m_clientKeys = keyPair();
    const QString ip = QStringLiteral("ip");
    const QString client = m_clientNamespace;
    step(ip, {QStringLiteral("netns"), QStringLiteral("add"), client});
    step(ip, {QStringLiteral("-n"), client, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
              QStringLiteral("up")});
    for (int i = 0; i < m_servers; ++i) {
        const QString server = serverNamespace(i);
        const QStringList keys = keyPair();
        m_serverKeys << keys;
        const QString clientSide = QStringLiteral("198.51.100.%1/30").arg(i * 4 + 1);
        const QString serverSide = serverUnderlay(i) + QStringLiteral("/30");
        const QString wgName = server;
        // The server's private key goes to a file only its owner may read and write, because wg
        // set takes the key by path.
        const QString keyFile = m_dir.filePath(server + QStringLiteral(".key"));
        QFile key(keyFile);
        key.open(QIODevice::WriteOnly);
        key.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        key.write(keys[0].toLatin1());
        key.close();
        step(ip, {QStringLiteral("netns"), QStringLiteral("add"), server});
        // Both ends of the pair are created and placed into their namespaces by one command.
        step(ip, {QStringLiteral("link"), QStringLiteral("add"), veth(m_prefix, i, 'c'), QStringLiteral("netns"),
                  client, QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"),
                  QStringLiteral("name"), veth(m_prefix, i, 's'), QStringLiteral("netns"), server});
        step(ip, {QStringLiteral("-n"), client, QStringLiteral("address"), QStringLiteral("add"), clientSide,
                  QStringLiteral("dev"), veth(m_prefix, i, 'c')});
        step(ip, {QStringLiteral("-n"), client, QStringLiteral("link"), QStringLiteral("set"), veth(m_prefix, i, 'c'),
                  QStringLiteral("up")});
        step(ip, {QStringLiteral("-n"), server, QStringLiteral("address"), QStringLiteral("add"), serverSide,
                  QStringLiteral("dev"), veth(m_prefix, i, 's')});
        step(ip, {QStringLiteral("-n"), server, QStringLiteral("link"), QStringLiteral("set"), veth(m_prefix, i, 's'),
                  QStringLiteral("up")});
        step(ip, {QStringLiteral("-n"), server, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                  QStringLiteral("up")});
        // IPv6 on the underlay, which the tunnel does not carry: a leak would show as an answered ping.
        step(ip, {QStringLiteral("-n"), client, QStringLiteral("-6"), QStringLiteral("address"), QStringLiteral("add"),
                  QStringLiteral("2001:db8:%1::1/64").arg(i + 1), QStringLiteral("dev"), veth(m_prefix, i, 'c'),
                  QStringLiteral("nodad")});
        // nodad skips duplicate address detection, so the address is usable at once.
        step(ip, {QStringLiteral("-n"), server, QStringLiteral("-6"), QStringLiteral("address"), QStringLiteral("add"),
                  serverUnderlay6(i) + QStringLiteral("/64"), QStringLiteral("dev"), veth(m_prefix, i, 's'),
                  QStringLiteral("nodad")});
        // wireguard-go creates the WireGuard interface inside the server namespace, named like the
        // namespace.
        step(ip, {QStringLiteral("netns"), QStringLiteral("exec"), server, QStringLiteral("wireguard-go"), wgName});
        // The server listens on port 51820 and accepts only the client's key, coming from tunnel
        // address 10.66.0.2.
        step(ip,
             {QStringLiteral("netns"), QStringLiteral("exec"), server, QStringLiteral("wg"), QStringLiteral("set"),
              wgName, QStringLiteral("private-key"), keyFile, QStringLiteral("listen-port"), QStringLiteral("51820"),
              QStringLiteral("peer"), m_clientKeys[1], QStringLiteral("allowed-ips"), QStringLiteral("10.66.0.2/32")});
        step(ip, {QStringLiteral("-n"), server, QStringLiteral("address"), QStringLiteral("add"),
                  serverTunnelAddress(i) + QStringLiteral("/24"), QStringLiteral("dev"), wgName});
        step(ip, {QStringLiteral("-n"), server, QStringLiteral("link"), QStringLiteral("set"), wgName,
                  QStringLiteral("up")});
    }
    return m_error.isEmpty();
}

bool NetnsLab::addNetworkBehind() {
    const QString ip = QStringLiteral("ip");
    const QString behind = behindNamespace();
    const QString clientSide = m_prefix + QStringLiteral("fc");
    const QString behindSide = m_prefix + QStringLiteral("fb");
    // Set before the namespace is added, so tearDown deletes it even when a later step fails.
    m_behind = true;
    step(ip, {QStringLiteral("netns"), QStringLiteral("add"), behind});
    step(ip, {QStringLiteral("link"), QStringLiteral("add"), clientSide, QStringLiteral("netns"), m_clientNamespace,
              QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"),
              behindSide, QStringLiteral("netns"), behind});
    const QList<QStringList> steps{
        {QStringLiteral("-n"), m_clientNamespace, QStringLiteral("address"), QStringLiteral("add"),
         QStringLiteral("203.0.113.1/30"), QStringLiteral("dev"), clientSide},
        {QStringLiteral("-n"), m_clientNamespace, QStringLiteral("-6"), QStringLiteral("address"),
         QStringLiteral("add"), QStringLiteral("2001:db8:ff::1/64"), QStringLiteral("dev"), clientSide,
         QStringLiteral("nodad")},
        {QStringLiteral("-n"), m_clientNamespace, QStringLiteral("link"), QStringLiteral("set"), clientSide,
         QStringLiteral("up")},
        {QStringLiteral("-n"), behind, QStringLiteral("address"), QStringLiteral("add"),
         QStringLiteral("203.0.113.2/30"), QStringLiteral("dev"), behindSide},
        {QStringLiteral("-n"), behind, QStringLiteral("-6"), QStringLiteral("address"), QStringLiteral("add"),
         QStringLiteral("2001:db8:ff::2/64"), QStringLiteral("dev"), behindSide, QStringLiteral("nodad")},
        {QStringLiteral("-n"), behind, QStringLiteral("link"), QStringLiteral("set"), behindSide, QStringLiteral("up")},
        {QStringLiteral("-n"), behind, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
         QStringLiteral("up")},
        {QStringLiteral("-n"), behind, QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("default"),
         QStringLiteral("via"), QStringLiteral("203.0.113.1")},
        {QStringLiteral("-n"), behind, QStringLiteral("-6"), QStringLiteral("route"), QStringLiteral("add"),
         QStringLiteral("default"), QStringLiteral("via"), QStringLiteral("2001:db8:ff::1")},
        {QStringLiteral("netns"), QStringLiteral("exec"), m_clientNamespace, QStringLiteral("sysctl"),
         QStringLiteral("-qw"), QStringLiteral("net.ipv4.ip_forward=1"),
         QStringLiteral("net.ipv6.conf.all.forwarding=1")}};
    // Addresses and links come up before the routes that use them as gateway.
    for (const QStringList& arguments : steps)
        step(ip, arguments);
    for (int i = 0; i < m_servers; ++i) {
        // A server has no route to the behind network otherwise, so its answers would have no way
        // back.
        step(ip,
             {QStringLiteral("-n"), serverNamespace(i), QStringLiteral("route"), QStringLiteral("add"),
              QStringLiteral("203.0.113.0/30"), QStringLiteral("via"), QStringLiteral("198.51.100.%1").arg(i * 4 + 1)});
        step(ip, {QStringLiteral("-n"), serverNamespace(i), QStringLiteral("-6"), QStringLiteral("route"),
                  QStringLiteral("add"), QStringLiteral("2001:db8:ff::/64"), QStringLiteral("via"),
                  QStringLiteral("2001:db8:%1::1").arg(i + 1)});
    }
    return m_error.isEmpty();
}

// Sends one echo request, waits one second and does no name lookups; true when the request was
// answered.
bool NetnsLab::pingFromBehind(const QString& address) const {
    return run(QStringLiteral("ip"),
               {QStringLiteral("netns"), QStringLiteral("exec"), behindNamespace(), QStringLiteral("ping"),
                QStringLiteral("-c1"), QStringLiteral("-W1"), QStringLiteral("-n"), address})
        .ok();
}

LabRun NetnsLab::inServer(int index, const QStringList& command) const {
    return run(QStringLiteral("ip"),
               QStringList{QStringLiteral("netns"), QStringLiteral("exec"), serverNamespace(index)} + command);
}

// WireGuard configuration for the client to reach server index. All IPv4 goes through the tunnel,
// IPv6 does not, and the server's tunnel address also serves as DNS server. It needs the keys
// setUp made, so index must be below the number of servers.
QString NetnsLab::clientConfig(int index) const {
    return QStringLiteral("[Interface]\n"
                          "PrivateKey = %1\n"
                          "Address = 10.66.0.2/32\n"
                          "DNS = %2\n"
                          "\n"
                          "[Peer]\n"
                          "PublicKey = %3\n"
                          "AllowedIPs = 0.0.0.0/0\n"
                          "Endpoint = %4:51820\n"
                          "PersistentKeepalive = 25\n")
        .arg(m_clientKeys[0], serverTunnelAddress(index), m_serverKeys[index][1], serverUnderlay(index));
}

// The script receives the lab's resolv.conf as $1, since the second sh is $0. It shifts that off
// and execs the rest, the helper binary and its options, under prlimit and setpriv. A failed
// cgroup2 mount is silenced and only skips the mkdir, because ; separates it from the mounts after
// it. Those mounts are joined by &&, so the helper never starts with a half-built view.
QStringList NetnsLab::helperCommand(const QStringList& options) const {
    // A mount namespace of its own, so the helper's resolv.conf is the lab's file and never the machine's. The
    // helper runs under its service unit's limits (tools/tunnel_helper/korvane-tunnel-helper.service): no new
    // privileges, only CAP_NET_ADMIN, CAP_NET_RAW and CAP_CHOWN, /usr and /etc read-only but for resolv.conf, 1024
    // descriptors.
    // cgroup v2 where a systemd machine has it (`ip netns exec` mounts a /sys of its own without it), and the
    // folder for excluded programs' cgroups made beforehand, as the unit's ExecStartPre does.
    const QString limits = QStringLiteral("mount -t cgroup2 cgroup2 /sys/fs/cgroup 2>/dev/null && "
                                          "mkdir -p /sys/fs/cgroup/%1; "
                                          "mount --bind /usr /usr && mount -o remount,bind,ro /usr && "
                                          "mount --bind /etc /etc && mount -o remount,bind,ro /etc && "
                                          "mount --bind \"$1\" /etc/resolv.conf && shift && "
                                          "exec prlimit --nofile=1024 setpriv --no-new-privs --clear-groups "
                                          "--inh-caps=-all --bounding-set=-all,+net_admin,+net_raw,+chown \"$@\"")
                               .arg(splitCgroup());
    // Extra options go after the fixed ones, so they are handed to the helper as well.
    return QStringList{QStringLiteral("netns"), QStringLiteral("exec"), m_clientNamespace, QStringLiteral("unshare"),
                       QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                       QStringLiteral("sh"), QStringLiteral("-c"), limits, QStringLiteral("sh"), resolvConfPath(),
                       QLatin1String(kHelperPath), QStringLiteral("--socket"), socketPath(),
                       QStringLiteral("--interface"), m_prefix, QStringLiteral("--state-dir"), stateDir(),
                       QStringLiteral("--dns"), QStringLiteral("resolv-conf"),
                       // A cgroup folder of this lab's own: helpers of other tests may run at the same time.
                       QStringLiteral("--split-cgroup"), QStringLiteral("korvane-split-") + m_prefix} +
           options;
}

// Runs the helper to completion under run's default limit and returns its exit code and output.
LabRun NetnsLab::runHelperOnce(const QStringList& options) const {
    return run(QStringLiteral("ip"), helperCommand(options));
}

// The log size is taken before starting because the log keeps growing across runs: only a
// Listening on line written after that offset counts. Polls every 20 ms for up to 10 s, and
// returns false when the process ends first or time runs out.
bool NetnsLab::startHelper(const QString& group) {
    const qsizetype logBefore = helperLog().size();
    m_helper = std::make_unique<QProcess>();
    m_helper->setProcessChannelMode(QProcess::MergedChannels);
    m_helper->setStandardOutputFile(m_dir.filePath(QStringLiteral("helper.log")), QIODevice::Append);
    m_helper->start(QStringLiteral("ip"), helperCommand({QStringLiteral("--group"), group}));
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        if (helperLog().indexOf(QLatin1String("Listening on"), logBefore) >= 0)
            return true;
        if (m_helper->state() == QProcess::NotRunning)
            return false;
        QThread::msleep(20);
    }
    return false;
}

// True when nothing is running or the helper ended within 10 s of the terminate request; otherwise
// it is killed and false is returned.
bool NetnsLab::stopHelper() {
    if (!m_helper)
        return true;
    m_helper->terminate();
    const bool stopped = m_helper->waitForFinished(10000);
    if (!stopped) {
        m_helper->kill();
        m_helper->waitForFinished(2000);
    }
    m_helper.reset();
    return stopped;
}

// The whole helper log of this lab across all runs, or empty when the file cannot be read.
QString NetnsLab::helperLog() const {
    QFile log(m_dir.filePath(QStringLiteral("helper.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

LabRun NetnsLab::inClient(const QStringList& command, int limitMs) const {
    return run(QStringLiteral("ip"),
               QStringList{QStringLiteral("netns"), QStringLiteral("exec"), m_clientNamespace} + command, {}, limitMs);
}

bool NetnsLab::ping(const QString& address) const {
    return inClient(
               {QStringLiteral("ping"), QStringLiteral("-c1"), QStringLiteral("-W1"), QStringLiteral("-n"), address})
        .ok();
}

// The ifindex of the tunnel interface, named like the prefix, in the client namespace; -1 when
// that interface does not exist.
int NetnsLab::tunnelIndex() const {
    const LabRun shown = inClient({QStringLiteral("cat"), QStringLiteral("/sys/class/net/%1/ifindex").arg(m_prefix)});
    return shown.ok() ? shown.output.trimmed().toInt() : -1;
}

bool NetnsLab::waitForTunnelGone(int limitMs) const {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < limitMs) {
        if (tunnelIndex() < 0)
            return true;
        // Events of this process keep being handled while waiting, in 20 ms slices.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return false;
}

// Does nothing unless setUp ran, and clears m_made at the end, so a second call, such as the
// destructor's after an explicit one, does nothing.
void NetnsLab::tearDown() {
    if (!m_made)
        return;
    stopHelper();
    // cgroup2 is mounted again because ip netns exec gives the command a /sys of its own; the
    // lab's split cgroup folder is then removed.
    run(QStringLiteral("ip"),
        {QStringLiteral("netns"), QStringLiteral("exec"), m_clientNamespace, QStringLiteral("sh"), QStringLiteral("-c"),
         QStringLiteral("mount -t cgroup2 cgroup2 /sys/fs/cgroup && rmdir /sys/fs/cgroup/%1").arg(splitCgroup())});
    // Deleting a WireGuard interface ends its wireguard-go, which removes its control socket.
    run(QStringLiteral("ip"),
        {QStringLiteral("-n"), m_clientNamespace, QStringLiteral("link"), QStringLiteral("delete"), m_prefix});
    QStringList namespaces{m_clientNamespace};
    if (m_behind)
        namespaces << behindNamespace();
    for (int i = 0; i < m_servers; ++i) {
        namespaces << serverNamespace(i);
        run(QStringLiteral("ip"), {QStringLiteral("-n"), serverNamespace(i), QStringLiteral("link"),
                                   QStringLiteral("delete"), serverNamespace(i)});
    }
    for (const QString& name : namespaces) {
        // Anything left in a namespace would keep it alive after its name is gone.
        const LabRun pids = run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("pids"), name});
        // ip netns pids prints one process ID per line, and each is killed outright before the
        // namespace name is deleted.
        const QStringList list = pids.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!list.isEmpty())
            run(QStringLiteral("kill"), QStringList{QStringLiteral("-9")} + list);
        run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("delete"), name});
    }
    m_made = false;
}
