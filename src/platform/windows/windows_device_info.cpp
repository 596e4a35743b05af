// DeviceInfo from the registry's MachineId and the host name.

#include "platform/device_info.h"
#include "platform/windows/registry.h"

#include <QSysInfo>

namespace {

class WindowsDeviceInfo final : public DeviceInfo {
public:
    QString machineId() const override { return QString::fromStdWString(wincore::readMachineId()); }
    QString computerName() const override { return QSysInfo::machineHostName(); }
};

} // namespace

std::unique_ptr<DeviceInfo> makeSystemDeviceInfo() {
    return std::make_unique<WindowsDeviceInfo>();
}
