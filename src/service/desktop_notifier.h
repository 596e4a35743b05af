#pragma once
// Puts a notification on the desktop. The inbox hands every polled entry to it, one after the other; the
// user interface provides the real implementation and tests a recorder. Failures are the notifier's to log:
// show() never throws.

#include <QCoroTask>
#include <QString>

class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    /// `id` is the notification's number (fits 32 bits); `payload` is handed back when the toast is clicked.
    virtual QCoro::Task<> show(int id, QString title, QString body, QString payload) = 0;
};
