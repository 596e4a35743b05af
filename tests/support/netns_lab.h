#pragma once
// A private WireGuard lab in network namespaces this process makes and removes: a "client" namespace that runs the
// real korvane-tunnel-helper (in its own mount namespace, with /etc/resolv.conf bound to a file of the lab), and
// servers in namespaces of their own, each reached over a veth pair and running wireguard-go. Nothing of the
// machine's own network is touched. Needs root with CAP_NET_ADMIN.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

struct LabRun {
    int exitCode = -1;
    QString output;
    bool ok() const { return exitCode == 0; }
};

class NetnsLab {
public:
    /// Empty when namespaces can be made here; otherwise why not.
    static QString unavailableReason();
    /// True when the caller asked to skip namespace tests (KORVANE_SKIP_NETNS=1).
    static bool skipRequested();

    /// `prefix` starts every namespace and interface name (at most 5 characters; the process id follows).
    explicit NetnsLab(int servers = 2, const QString& prefix = QStringLiteral("kvt"));
    ~NetnsLab();
    NetnsLab(const NetnsLab&) = delete;
    NetnsLab& operator=(const NetnsLab&) = delete;

    /// Builds the namespaces and servers; false with error() set when a step failed.
    bool setUp();
    /// A namespace "behind" the client (a container or VM it routes for, forwarding on), reachable back from every
    /// server; call after setUp().
    bool addNetworkBehind();
    /// One ping from the namespace behind the client.
    bool pingFromBehind(const QString& address) const;
    /// Runs a command inside server `index`'s namespace.
    LabRun inServer(int index, const QStringList& command) const;
    QString error() const { return m_error; }

    /// Starts the helper (the group it accepts besides root is `group`); false when it does not listen in time.
    bool startHelper(const QString& group = QStringLiteral("korvane-vpn"));
    /// SIGTERM and wait, as a service stop does.
    bool stopHelper();
    QString helperLog() const;
    /// Runs the helper once with extra options (such as --restore-internet) in the client namespace.
    LabRun runHelperOnce(const QStringList& options) const;

    QString socketPath() const { return m_dir.filePath(QStringLiteral("helper.sock")); }
    QString interfaceName() const { return m_prefix; }
    QString resolvConfPath() const { return m_dir.filePath(QStringLiteral("resolv.conf")); }
    QString stateDir() const { return m_dir.filePath(QStringLiteral("state")); }
    /// The helper's folder for excluded programs' cgroups: one per lab, as helpers of other tests may run meanwhile.
    QString splitCgroup() const { return QStringLiteral("korvane-split-") + m_prefix; }
    /// What the lab's resolv.conf holds before any tunnel.
    static QByteArray originalResolvConf();

    /// The configuration the client gets for server `index` (0-based), as the backend would deliver it.
    QString clientConfig(int index) const;
    /// The server's underlay address (its endpoint's IP) and its address inside the tunnel.
    QString serverUnderlay(int index) const;
    QString serverUnderlay6(int index) const;
    QString serverTunnelAddress(int index) const;

    /// Runs a command inside the client namespace.
    LabRun inClient(const QStringList& command, int limitMs = 10000) const;
    /// One ping from the client namespace; true when answered within a second.
    bool ping(const QString& address) const;
    /// The tunnel interface's index in the client namespace, or -1 when it does not exist.
    int tunnelIndex() const;
    /// Polls until the tunnel interface is gone; false when it is still there after `limitMs`.
    bool waitForTunnelGone(int limitMs = 5000) const;

private:
    static LabRun run(const QString& program, const QStringList& arguments, const QByteArray& input = {},
                      int limitMs = 10000);
    bool step(const QString& program, const QStringList& arguments, const QByteArray& input = {});
    QStringList helperCommand(const QStringList& options) const;
    QString serverNamespace(int index) const;
    QString behindNamespace() const { return m_prefix + QStringLiteral("b"); }
    void tearDown();

    int m_servers;
    QTemporaryDir m_dir;
    QString m_prefix;
    QString m_clientNamespace;
    QStringList m_clientKeys;
    QList<QStringList> m_serverKeys;
    std::unique_ptr<QProcess> m_helper;
    QString m_error;
    bool m_made = false;
    bool m_behind = false;
};
