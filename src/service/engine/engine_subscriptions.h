#pragma once
// The two streams an engine publishes, as one listener's view each.

#include "model/vpn_status.h"
#include "service/engine/start_failure.h"
#include "service/vpn_stage.h"

#include <QObject>
#include <QString>

/// One listener's view of the stage stream: every stage published after it was made, delivered later on the
/// same thread, never from inside the publish.
class StageSubscription : public QObject {
    Q_OBJECT
signals:
    void stage(VpnStage stage);
    /// A start that failed, delivered just before its "denied" (or "kill_switch_active") stage.
    void startFailed(const StartFailure& failure);
};

/// One listener's view of the status stream (a status each second while connected), delivered queued.
class StatusSubscription : public QObject {
    Q_OBJECT
signals:
    void status(const VpnStatus& status);
};
