#include "service/engine/vpn_engine.h"

#include "service/vpn_stage.h"
#include "utils/log.h"

namespace {
std::unique_ptr<VpnEngine>& installedEngine() {
    static std::unique_ptr<VpnEngine> engine;
    return engine;
}
} // namespace

VpnEngine::VpnEngine(QObject* parent) : QObject(parent), _currentStage(VpnStage::disconnected) {}

VpnEngine::~VpnEngine() = default;

VpnEngine& VpnEngine::instance() {
    Q_ASSERT_X(installedEngine(), "VpnEngine", "no engine installed");
    return *installedEngine();
}

bool VpnEngine::hasInstance() {
    return installedEngine() != nullptr;
}

void VpnEngine::install(std::unique_ptr<VpnEngine> engine) {
    installedEngine() = std::move(engine);
}

std::unique_ptr<StageSubscription> VpnEngine::vpnStageSnapshot() {
    auto subscription = std::make_unique<StageSubscription>();
    StageSubscription* target = subscription.get();
    connect(
        this, &VpnEngine::stagePublished, target, [target](const QString& stage) { emit target->stage(stage); },
        Qt::QueuedConnection);
    return subscription;
}

std::unique_ptr<StatusSubscription> VpnEngine::vpnStatusSnapshot() {
    auto subscription = std::make_unique<StatusSubscription>();
    StatusSubscription* target = subscription.get();
    connect(
        this, &VpnEngine::statusPublished, target, [target](const VpnStatus& status) { emit target->status(status); },
        Qt::QueuedConnection);
    return subscription;
}

bool VpnEngine::isConnected() const {
    return _currentStage.toLower() == VpnStage::connected;
}

void VpnEngine::_updateStage(const QString& stage) {
    if (stage == _currentStage)
        return;
    _currentStage = stage;
    emit stagePublished(stage);
    logEvent("WG", QStringLiteral("Stage -> ") + stage);
}
