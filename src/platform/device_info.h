#pragma once
// Facts about this machine that the backend sees.

#include <QString>

#include <memory>
#include <optional>

class DeviceInfo {
public:
    virtual ~DeviceInfo() = default;
    /// The machine's stable id; the empty text when the machine has none; nothing when reading it failed.
    virtual std::optional<QString> machineId() const = 0;
    virtual QString computerName() const = 0;
};

std::unique_ptr<DeviceInfo> makeSystemDeviceInfo();
