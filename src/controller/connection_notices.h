#pragma once
// Desktop notifications about the connection, for a user whose window is hidden or in the background: the tunnel
// came up, was disconnected, dropped without being asked to, a connect failed, or the kill switch blocks the
// internet. Each one replaces the one before, so the desktop shows only the latest.

#include "service/vpn_stage.h"

#include <QObject>
#include <QPointer>

class ConnectionController;
class DesktopNotifier;

class ConnectionNotices : public QObject {
    Q_OBJECT
public:
    /// The toasts' number: one of its own, so they replace each other and never an inbox notification.
    static constexpr int noticeId = 0x4b560001;
    /// Handed back when one is clicked: the window is wanted, not the notifications page.
    static inline const QString payload = QStringLiteral("connection");

    ConnectionNotices(ConnectionController& connection, DesktopNotifier& notifier, QObject* parent = nullptr);

private:
    void onState(VpnStage state);
    void notify(const QString& title, const QString& body);

    QPointer<ConnectionController> m_connection;
    DesktopNotifier& m_notifier;
    VpnStage m_shown = VpnStage::Disconnected;
    bool m_stopAsked = false;
    /// A failed connect was told; the state it ends in is not news of its own.
    bool m_failureTold = false;
};
