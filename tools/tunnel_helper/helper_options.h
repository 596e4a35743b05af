#pragma once
// The helper's settings, all from its command line (see docs/linux-tunnel.md).

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

struct HelperOptions {
    enum class Backend { Auto, Kernel, Userspace };
    enum class DnsBackend { Auto, Resolved, ResolvConf };

    QString socketPath;
    /// Group whose members may use the helper besides root (a name or a numeric id).
    QString group;
    QString interfaceName;
    /// Where the armed kill switch and the resolv.conf backup are kept.
    QString stateDir;
    QString resolvConfPath;
    Backend backend = Backend::Auto;
    DnsBackend dnsBackend = DnsBackend::Auto;
    bool restoreInternet = false;
    /// The cgroup of excluded programs, directly below the cgroup v2 root; one cgroup per user inside it.
    QString splitCgroup;
};

/// The options, or the message to print for a command line that does not check out.
std::variant<HelperOptions, QString> parseHelperOptions(const QStringList& arguments);
/// Linux interface names: 1 to 15 of letters, digits, '_', '-', '.'.
bool isValidInterfaceName(const QString& name);
