#pragma once
#include <QByteArray>
#include <QtGlobal>

/// The status published each second while connected: how long the tunnel has been up and its traffic.
struct VpnStatus {
    qint64 durationMs = 0;
    qint64 bytesIn = 0;
    qint64 bytesOut = 0;

    /// Exactly the four keys, in this order, with the texts TrafficText gives; "last_packet_receive" is always
    /// empty (no engine learns when the last packet came).
    QByteArray toJson() const;
    bool operator==(const VpnStatus&) const = default;
};
