#pragma once
#include <QByteArray>
#include <QString>

/// The status published each second while connected.
struct VpnStatus {
    QString duration;
    QString lastPacketReceive;
    QString byteIn;
    QString byteOut;

    /// Exactly the four keys, in this order.
    QByteArray toJson() const;
    bool operator==(const VpnStatus&) const = default;
};
