#pragma once
// Small calls outside the backend's API client.

#include <QCoroTask>
#include <QString>
#include <QUrl>

class APIs {
public:
    /// The caller's public address from the lookup service ("query" of its JSON answer): a plain GET without the
    /// API client's headers. The empty text on any status but 200 and on any failure; never throws.
    /// No time limit of its own: nothing waits on it but the home screen's IP line, which asks again at every
    /// change of the connection state. `lookupUrl` empty means the build setting.
    static QCoro::Task<QString> getPublicIpAddress(QUrl lookupUrl = {});
};
