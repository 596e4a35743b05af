#pragma once
// Points name resolution at the tunnel's DNS servers: through systemd-resolved when it runs (per interface, so
// nothing to undo but the interface), otherwise by rewriting resolv.conf after keeping its exact bytes aside.

#include "helper_options.h"

#include <QCoroTask>
#include "wireguard_config.h"

#include <QList>
#include <QString>

class CommandRunner;

class DnsControl {
public:
    DnsControl(CommandRunner& runner, const HelperOptions& options);

    /// The error text, or empty when the servers are in place.
    QCoro::Task<QString> apply(QList<IpAddress> servers);
    /// Puts resolv.conf back exactly as it was, if the helper changed it (also after a crash of the helper).
    QCoro::Task<> restore();

private:
    bool useResolved() const;
    QString backupPath() const;

    CommandRunner& m_runner;
    const HelperOptions& m_options;
};
