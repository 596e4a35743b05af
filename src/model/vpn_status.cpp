#include "model/vpn_status.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
QByteArray quoted(const QString& text) {
    // QJsonDocument sorts keys, so the ordered object is written by hand; the texts still go through the
    // JSON encoder for escaping.
    const QByteArray encoded = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return encoded.mid(1, encoded.size() - 2);
}
} // namespace

QByteArray VpnStatus::toJson() const {
    return "{\"duration\":" + quoted(duration) + ",\"last_packet_receive\":" + quoted(lastPacketReceive) +
           ",\"byte_in\":" + quoted(byteIn) + ",\"byte_out\":" + quoted(byteOut) + "}";
}
