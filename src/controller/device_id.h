#pragma once
// The "device_id" the account and connection calls send: the machine's id from the DeviceInfo seam, the empty
// text when the machine has none, and "Loading..." when reading it fails. Both controllers answer with this.

#include <QString>

class DeviceInfo;

inline const QString deviceIdUnreadable = QStringLiteral("Loading...");

QString readDeviceId(const DeviceInfo& device);
