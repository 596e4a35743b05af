/*
 * Points DNS at the tunnel's servers, either through resolvectl on the tunnel interface or by
 * rewriting resolv.conf; the choice follows the configured backend, or in Auto whether
 * systemd-resolved's socket exists. On the resolv.conf path, apply first saves the current file in
 * the state folder, and only when no copy is there yet, so repeated applies keep the first
 * original. restore writes that copy back and deletes it only on success. A copy left behind by a
 * crash is therefore put back by the next restore. apply returns an error text; restore only logs.
 */
#include "dns_control.h"

#include "command_runner.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtDebug>

namespace {

// Truncate drops any tail of a longer old file; false when not every byte was written or the flush
// failed.
bool writeWhole(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size() && file.flush();
}

QByteArray resolvConfHeader() {
    return QByteArrayLiteral(
        "# Written by korvane-tunnel-helper while the tunnel is up; restored when it goes down.\n");
}

} // namespace

DnsControl::DnsControl(CommandRunner& runner, const HelperOptions& options) : m_runner(runner), m_options(options) {}

// An explicit backend wins; only Auto falls through to looking for the socket.
bool DnsControl::useResolved() const {
    switch (m_options.dnsBackend) {
    case HelperOptions::DnsBackend::Resolved:
        return true;
    case HelperOptions::DnsBackend::ResolvConf:
        return false;
    case HelperOptions::DnsBackend::Auto:
        break;
    }
    return QFileInfo::exists(QStringLiteral("/run/systemd/resolve/io.systemd.Resolve"));
}

QString DnsControl::backupPath() const {
    return m_options.stateDir + QStringLiteral("/resolv.conf.before-tunnel");
}

QCoro::Task<QString> DnsControl::apply(QList<IpAddress> servers) {
    // An empty list changes nothing and counts as success: no copy is taken and resolv.conf stays
    // as it is.
    if (servers.isEmpty())
        co_return QString();
    if (useResolved()) {
        QStringList arguments(QStringLiteral("dns"));
        arguments << m_options.interfaceName;
        for (const IpAddress& server : servers)
            arguments << server.toString();
        const CommandResult dns = co_await m_runner.run(QStringLiteral("resolvectl"), arguments);
        if (!dns.ok())
            co_return QStringLiteral("DNS could not be set: ") + dns.reason();
        // "~." makes the tunnel's servers answer every name, not only its own domain.
        const QStringList domainArguments =
            QStringLiteral("domain %1 ~.").arg(m_options.interfaceName).split(QLatin1Char(' '));
        const CommandResult domain = co_await m_runner.run(QStringLiteral("resolvectl"), domainArguments);
        co_return domain.ok() ? QString() : QStringLiteral("DNS could not be set: ") + domain.reason();
    }

    // Taking the copy only when none exists keeps a later apply from saving the helper's own file
    // over the original.
    if (!QFileInfo::exists(backupPath())) {
        QFile original(m_options.resolvConfPath);
        // A missing or unreadable resolv.conf is kept as empty bytes, so restore then writes an
        // empty file.
        const QByteArray bytes = original.open(QIODevice::ReadOnly) ? original.readAll() : QByteArray();
        // QSaveFile writes to a temporary file and renames it on commit, so a half-written copy
        // never sits at backupPath.
        QSaveFile backup(backupPath());
        if (!backup.open(QIODevice::WriteOnly) || backup.write(bytes) != bytes.size() || !backup.commit())
            co_return QStringLiteral("DNS could not be set: the current resolv.conf could not be kept");
    }
    QByteArray content = resolvConfHeader();
    for (const IpAddress& server : servers)
        content += "nameserver " + server.toString().toLatin1() + '\n';
    // The copy stays in place when this write fails, so restore can still put the original back.
    if (!writeWhole(m_options.resolvConfPath, content))
        co_return QStringLiteral("DNS could not be set: %1 is not writable").arg(m_options.resolvConfPath);
    co_return QString();
}

QCoro::Task<> DnsControl::restore() {
    QFile backup(backupPath());
    // No copy means nothing was changed or it was already restored.
    if (!backup.exists() || !backup.open(QIODevice::ReadOnly))
        co_return;
    const QByteArray bytes = backup.readAll();
    backup.close();
    // Removing the copy only after a successful write keeps it for the next restore attempt.
    if (writeWhole(m_options.resolvConfPath, bytes))
        backup.remove();
    else
        qWarning().noquote() << "[Helper] resolv.conf could not be restored; the copy stays in" << backupPath();
    co_return;
}
