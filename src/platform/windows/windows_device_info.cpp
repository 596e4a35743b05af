// DeviceInfo from the registry's MachineId and the host name.

#include "platform/device_info.h"
#include "platform/windows/registry.h"

#include <QSysInfo>

namespace {

class WindowsDeviceInfo final : public DeviceInfo {
public:
    // Nothing when the registry read gives nothing. Otherwise the wide string becomes a QString.
    std::optional<QString> machineId() const override {
        const std::optional<std::wstring> id = wincore::readMachineId();
        if (!id)
            return std::nullopt;
        return QString::fromStdWString(*id);
    }
    // The host name as Qt reports it.
    QString computerName() const override { return QSysInfo::machineHostName(); }
};

} // namespace

std::unique_ptr<DeviceInfo> makeSystemDeviceInfo() {
    return std::make_unique<WindowsDeviceInfo>();
}
