// The WireGuard configuration builder. From separate values it writes one fixed layout, whatever a value holds:
// no value adds a line or a key (an unusable value gives no configuration). A ready text keeps every line it had, in
// order, and gains at most the DNS line and one keepalive line per peer.
#include "fuzz_check.h"

#include "service/wireguard/config_builder.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

namespace {

bool builtFromSettings(const QString& trimmed) {
    if (!trimmed.startsWith(QLatin1Char('{')))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8());
    if (!document.isObject())
        return false;
    for (const char* key : {"wireguard_config", "wg_config", "wireguard_configuration", "config"}) {
        const QJsonValue ready = document.object().value(QLatin1String(key));
        if (!ready.isUndefined() && !ready.isNull())
            return !(ready.isString() && ready.toString().contains(QLatin1String("[Interface]")));
    }
    return true;
}

void checkLayout(const QStringList& lines) {
    struct Expected {
        const char* start;
        bool optional;
    };
    static const Expected layout[] = {{"[Interface]", false},
                                      {"PrivateKey = ", false},
                                      {"Address = ", false},
                                      {"DNS = ", false},
                                      {"MTU = ", true},
                                      {"", false},
                                      {"[Peer]", false},
                                      {"PublicKey = ", false},
                                      {"PresharedKey = ", true},
                                      {"Endpoint = ", false},
                                      {"AllowedIPs = ", false},
                                      {"PersistentKeepalive = ", false},
                                      {"", false}};
    qsizetype at = 0;
    for (const Expected& line : layout) {
        const bool matches = at < lines.size() && (*line.start ? lines.at(at).startsWith(QLatin1String(line.start))
                                                               : lines.at(at).isEmpty());
        FUZZ_CHECK(matches || line.optional);
        if (matches)
            ++at;
    }
    FUZZ_CHECK(at == lines.size());
}

void checkKeptLines(const QStringList& input, const QStringList& output) {
    qsizetype at = 0;
    for (const QString& line : output) {
        if (at < input.size() && line == input.at(at))
            ++at;
    }
    FUZZ_CHECK(at == input.size());
    const qsizetype peers = input.filter(QStringLiteral("[peer]"), Qt::CaseInsensitive).size();
    FUZZ_CHECK(output.size() - input.size() <= 1 + peers);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString built = WgConfigBuilder::parseConfig(VpnConfig{text}).text;
    const QString trimmed = text.trimmed();
    // A value the builder refuses gives no configuration at all, which adds no line either.
    if (builtFromSettings(trimmed) && !built.isEmpty())
        checkLayout(built.split(QLatin1Char('\n')));
    else if (!trimmed.startsWith(QLatin1Char('{')))
        checkKeptLines(trimmed.split(QLatin1Char('\n')), built.split(QLatin1Char('\n')));
    return 0;
}
