/*
 * Lists network adapters through Qt and reads their byte counters from the kernel's per-interface
 * statistics files in sysfs.
 */
#include "platform/network_interfaces.h"

#include <QFile>
#include <QNetworkInterface>

namespace {

std::optional<quint64> readCounter(const QString& name, const char* counter) {
    QFile file(QStringLiteral("/sys/class/net/%1/statistics/%2").arg(name, QLatin1String(counter)));
    // A name with a slash is refused, so it cannot reach a file outside that interface's own
    // statistics folder.
    if (name.contains(QLatin1Char('/')) || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const quint64 value = file.readAll().trimmed().toULongLong(&ok);
    // Text that is not an unsigned number, such as an empty file, gives nothing.
    return ok ? std::optional(value) : std::nullopt;
}

class LinuxNetworkInterfaces final : public NetworkInterfaces {
public:
    QStringList names() const override {
        QStringList result;
        for (const QNetworkInterface& entry : QNetworkInterface::allInterfaces())
            result << entry.name();
        return result;
    }

    std::optional<TrafficCounters> counters(const QString& name) const override {
        const auto received = readCounter(name, "rx_bytes");
        const auto sent = readCounter(name, "tx_bytes");
        // Both counters must be readable; one without the other yields nothing.
        if (!received || !sent)
            return std::nullopt;
        return TrafficCounters{*received, *sent};
    }
};

} // namespace

std::unique_ptr<NetworkInterfaces> makeSystemNetworkInterfaces() {
    return std::make_unique<LinuxNetworkInterfaces>();
}
