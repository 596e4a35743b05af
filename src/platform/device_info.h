#pragma once
// Facts about this machine that the backend sees.

#include <QString>

#include <memory>

class DeviceInfo {
public:
    virtual ~DeviceInfo() = default;
    /// The machine's stable id, or the empty text when none can be read.
    virtual QString machineId() const = 0;
    virtual QString computerName() const = 0;
};

std::unique_ptr<DeviceInfo> makeSystemDeviceInfo();
