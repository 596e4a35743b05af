/*
 * Turns the helper's command-line arguments into a HelperOptions value, or into the one text the
 * caller should print. Qt's parser reads the options, each with its default, and the interface and
 * cgroup names are then checked against fixed shapes. The backend and DNS words are mapped to
 * their enums. The first failing check returns its message, and a help request also comes back as
 * a text, so the text side of the variant covers both refusals and help.
 */
#include "helper_options.h"

#include "core/tunnel_helper_protocol.h"

#include <QCommandLineParser>
#include <QRegularExpression>

// Any run of 1 to 15 letters, digits, '_', '.' or '-' fits the pattern, so "." and ".." are
// refused separately. For example "wg0" passes, while "tun/0" or a 16-character name fails the
// pattern.
bool isValidInterfaceName(const QString& name) {
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_.-]{1,15}$"));
    return shape.match(name).hasMatch() && name != QLatin1String(".") && name != QLatin1String("..");
}

std::variant<HelperOptions, QString> parseHelperOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs the KorvaneVPN WireGuard tunnel and kill switch for the "
                                                    "client, which never runs as root."));
    parser.addHelpOption();
    const QCommandLineOption socket(QStringLiteral("socket"), QStringLiteral("Unix socket to listen on."),
                                    QStringLiteral("path"), QString(TunnelHelperProtocol::defaultSocketPath));
    const QCommandLineOption group(QStringLiteral("group"), QStringLiteral("Group allowed besides root."),
                                   QStringLiteral("name"), QString(TunnelHelperProtocol::defaultGroup));
    const QCommandLineOption interface(QStringLiteral("interface"), QStringLiteral("Tunnel interface name."),
                                       QStringLiteral("name"), QString(TunnelHelperProtocol::defaultInterface));
    const QCommandLineOption stateDir(QStringLiteral("state-dir"), QStringLiteral("Folder for the helper's state."),
                                      QStringLiteral("path"), QStringLiteral("/var/lib/korvane-tunnel-helper"));
    const QCommandLineOption resolvConf(QStringLiteral("resolv-conf"),
                                        QStringLiteral("resolv.conf written when systemd-resolved is not used."),
                                        QStringLiteral("path"), QStringLiteral("/etc/resolv.conf"));
    const QCommandLineOption backend(QStringLiteral("backend"), QStringLiteral("auto, kernel or userspace."),
                                     QStringLiteral("kind"), QStringLiteral("auto"));
    const QCommandLineOption dns(QStringLiteral("dns"), QStringLiteral("auto, resolved or resolv-conf."),
                                 QStringLiteral("kind"), QStringLiteral("auto"));
    const QCommandLineOption restore(QStringLiteral("restore-internet"),
                                     QStringLiteral("Remove every rule and interface the helper made, then exit."));
    const QCommandLineOption splitCgroup(QStringLiteral("split-cgroup"),
                                         QStringLiteral("Cgroup (below the cgroup v2 root) for excluded programs."),
                                         QStringLiteral("name"), QString(TunnelHelperProtocol::splitCgroupName));
    parser.addOptions({socket, group, interface, stateDir, resolvConf, backend, dns, restore, splitCgroup});
    // parse() reports a bad option or a missing value only through its return value and error
    // text. Unlike process(), it never prints or exits, so every outcome stays in the returned
    // variant.
    if (!parser.parse(arguments))
        return parser.errorText();
    // Help is answered before any value is checked, so --help with an otherwise bad command line
    // still yields the help text.
    if (parser.isSet(QStringLiteral("help")))
        return parser.helpText();
    if (!parser.positionalArguments().isEmpty())
        return QStringLiteral("unexpected argument: ") + parser.positionalArguments().constFirst();

    HelperOptions options;
    options.socketPath = parser.value(socket);
    options.group = parser.value(group);
    options.interfaceName = parser.value(interface);
    options.stateDir = parser.value(stateDir);
    options.resolvConfPath = parser.value(resolvConf);
    // --restore-internet is a plain flag with no value, so only its presence counts.
    options.restoreInternet = parser.isSet(restore);
    options.splitCgroup = parser.value(splitCgroup);
    if (!isValidInterfaceName(options.interfaceName))
        return QStringLiteral("not an interface name: ") + options.interfaceName;
    // One plain name: it ends up in paths the helper makes and removes, and in nft's input.
    static const QRegularExpression cgroupName(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    // The pattern has no '.', so ".." or any dotted name can never pass, and it has no '/', so the
    // name stays one path element: "excluded_1" passes, "a/b" does not.
    if (!cgroupName.match(options.splitCgroup).hasMatch())
        return QStringLiteral("not a cgroup name: ") + options.splitCgroup;

    // Matching is exact and case-sensitive, so "Kernel" or "kernel " falls through to the last
    // branch.
    const QString backendName = parser.value(backend);
    if (backendName == QLatin1String("auto"))
        options.backend = HelperOptions::Backend::Auto;
    else if (backendName == QLatin1String("kernel"))
        options.backend = HelperOptions::Backend::Kernel;
    else if (backendName == QLatin1String("userspace"))
        options.backend = HelperOptions::Backend::Userspace;
    else
        return QStringLiteral("--backend takes auto, kernel or userspace");

    const QString dnsName = parser.value(dns);
    if (dnsName == QLatin1String("auto"))
        options.dnsBackend = HelperOptions::DnsBackend::Auto;
    else if (dnsName == QLatin1String("resolved"))
        options.dnsBackend = HelperOptions::DnsBackend::Resolved;
    else if (dnsName == QLatin1String("resolv-conf"))
        options.dnsBackend = HelperOptions::DnsBackend::ResolvConf;
    else
        return QStringLiteral("--dns takes auto, resolved or resolv-conf");
    return options;
}
