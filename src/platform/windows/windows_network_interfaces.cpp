// NetworkInterfaces by adapter alias (the name WireGuard gives its tunnel adapter), counters from GetIfEntry2.

#include "platform/network_interfaces.h"
#include "platform/windows/adapter_counters.h"

namespace {

class WindowsNetworkInterfaces final : public NetworkInterfaces {
public:
    // Each adapter alias is returned as a QString, in the order the alias list gives.
    QStringList names() const override {
        QStringList result;
        for (const std::wstring& alias : wincore::adapterAliases())
            result << QString::fromStdWString(alias);
        return result;
    }

    // Nothing when the adapter cannot be read. Otherwise received bytes come first and sent bytes
    // second.
    std::optional<TrafficCounters> counters(const QString& name) const override {
        const auto read = wincore::readAdapterCounters(name.toStdWString());
        if (!read)
            return std::nullopt;
        return TrafficCounters{read->receivedBytes, read->sentBytes};
    }
};

} // namespace

std::unique_ptr<NetworkInterfaces> makeSystemNetworkInterfaces() {
    return std::make_unique<WindowsNetworkInterfaces>();
}
