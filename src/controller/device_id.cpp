/*
 * Passes the machine id through; an absent one becomes deviceIdUnreadable.
 */
#include "controller/device_id.h"

#include "platform/device_info.h"

QString readDeviceId(const DeviceInfo& device) {
    return device.machineId().value_or(deviceIdUnreadable);
}
