#pragma once
// The network lab with the tunnel helper and the demo service running in its user namespace and an account
// registered there (connected_lab.sh), for running the real client connected. Taken down when this goes.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class ConnectedLab {
public:
    /// Brings the lab up; nothing when it cannot (`reason` says why; `unavailable` when the machine cannot make
    /// network namespaces at all).
    static std::unique_ptr<ConnectedLab> start(QString* reason, bool* unavailable);
    ~ConnectedLab();
    ConnectedLab(const ConnectedLab&) = delete;
    ConnectedLab& operator=(const ConnectedLab&) = delete;

    /// The user's namespace, where the client has to run.
    QString userNamespace() const { return m_namespace; }
    QString helperSocket() const { return m_socket; }
    QString token() const { return m_token; }
    /// The first catalogue server, as the service sends it (with its WireGuard configuration).
    QByteArray serverJson() const { return m_serverJson; }
    qint64 helperPid() const { return m_helperPid; }
    /// The user-side WireGuard process the helper started; 0 while there is none.
    qint64 wireguardGoPid() const;

    /// The IP echo of the lab's internet, which the client is told to use for its public address.
    static QString ipLookupUrl() { return QStringLiteral("http://198.51.100.1/ip"); }

private:
    ConnectedLab() = default;

    /// Whether anything of the lab may have come up, so that it has to be taken down.
    bool m_cleanUp = true;
    QTemporaryDir m_out;
    QString m_namespace, m_socket, m_token;
    QByteArray m_serverJson;
    qint64 m_helperPid = 0;
};
