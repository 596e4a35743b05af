/*
 * Reports the machine's identity on Linux as the first non-empty machine-id file and the host
 * name.
 */
#include "platform/device_info.h"

#include <QFile>
#include <QSysInfo>

namespace {

class LinuxDeviceInfo final : public DeviceInfo {
public:
    std::optional<QString> machineId() const override {
        // The dbus path is read only when the one under /etc is missing or empty.
        for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
            QFile file(QString::fromLatin1(path));
            if (file.open(QIODevice::ReadOnly)) {
                const QString id = QString::fromLatin1(file.readAll()).trimmed();
                if (!id.isEmpty())
                    return id;
            }
        }
        // An empty string, not nullopt, when neither file gives an id.
        return QString();
    }
    QString computerName() const override { return QSysInfo::machineHostName(); }
};

} // namespace

std::unique_ptr<DeviceInfo> makeSystemDeviceInfo() {
    return std::make_unique<LinuxDeviceInfo>();
}
