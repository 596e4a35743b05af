#pragma once
// Network interface seam: which adapters exist, and their traffic counters.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct TrafficCounters {
    quint64 receivedBytes = 0;
    quint64 sentBytes = 0;
};

class NetworkInterfaces {
public:
    virtual ~NetworkInterfaces() = default;
    virtual QStringList names() const = 0;
    /// Byte counts of the named adapter, or nothing when it does not exist or cannot be read.
    virtual std::optional<TrafficCounters> counters(const QString& name) const = 0;
};

std::unique_ptr<NetworkInterfaces> makeSystemNetworkInterfaces();
