#include "model/vpn_status.h"

#include "model/traffic_text.h"

QByteArray VpnStatus::toJson() const {
    // Written by hand for the key order; the texts are digits, colons, dots and letters, which need no escaping.
    const auto quoted = [](const QString& text) { return '"' + text.toUtf8() + '"'; };
    return "{\"duration\":" + quoted(TrafficText::duration(durationMs)) + ",\"last_packet_receive\":\"\"" +
           ",\"byte_in\":" + quoted(TrafficText::bytes(bytesIn)) +
           ",\"byte_out\":" + quoted(TrafficText::bytes(bytesOut)) + "}";
}
