#include "controller/device_id.h"

#include "platform/device_info.h"

#include <exception>

QString readDeviceId(const DeviceInfo& device) {
    try {
        return device.machineId();
    } catch (const std::exception&) {
        return deviceIdUnreadable;
    }
}
