#pragma once
// What the connection side needs from the screens: the data-collection consent question and snack bars. The
// user interface implements it; tests record the calls and answer them.

#include "core/clock.h"

#include <QCoroTask>
#include <QString>

class ConnectionUi {
public:
    virtual ~ConnectionUi() = default;
    /// True when the user agreed to the data collection (asking first when they have not). Without a window to
    /// ask in, true: the connect goes on and the question waits.
    virtual QCoro::Task<bool> ensureConsent() = 0;
    /// Shown at once; one that cannot be seen now (the window hidden in the tray) waits for the window to show.
    virtual void showSnackBar(const QString& title, const QString& message, Millis duration) = 0;
    /// The connection came up: a message still waiting from before is no longer news.
    virtual void dropWaitingMessage() {}
};

/// No screens (start-up before the window, tools): nothing to ask, snack bars only logged.
class HeadlessConnectionUi : public ConnectionUi {
public:
    QCoro::Task<bool> ensureConsent() override { co_return true; }
    void showSnackBar(const QString& title, const QString& message, Millis duration) override;
};
