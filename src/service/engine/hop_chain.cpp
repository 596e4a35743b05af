/*
 * Walks the engine through a chain of hops. It waits until hop 1 is connected, then for each later
 * hop starts the engine on that hop's config and waits for the stage stream to show the tunnel
 * dropping and coming back. Each wait goes through waitAtMost(), which records the latch in
 * m_waiting. cancel() sets m_cancelled and releases that latch. A cancel from the caller or from
 * the engine's destruction therefore ends any wait at once, and run() checks the flag after every
 * await. The signals report hop 1 coming up, each move and each hop reached or unreachable.
 */
#include "service/engine/hop_chain.h"

#include "service/engine/vpn_engine.h"
#include "service/vpn_stage.h"
#include "core/detached_task.h"
#include "core/log.h"
#include "core/signal_latch.h"
#include "core/time_limit.h"

#include <QPointer>
#include <QStringList>

#include <exception>
#include <memory>

namespace {
// The longest time the engine's start call for one hop may take. A start that runs longer is given
// up in runSwitch.
constexpr Millis switchLimit{20000};
// Pauses after hop 1 connects and between two later hops, taken from the injected clock.
constexpr Millis afterHopOne{2000};
constexpr Millis betweenHops{1000};

/// The outcome of one wait: released by the awaited event (answer true), the time limit or a cancel.
struct Wait {
    SignalLatch latch;
    bool answer = false;
    // Once the latch is released, by a timeout or a cancel, a late Connected no longer changes the
    // answer.
    void answerYes() {
        if (latch.isReleased())
            return;
        answer = true;
        latch.release();
    }
};
} // namespace

HopChain::HopChain(VpnEngine& engine, Clock& clock, std::vector<Hop> hops, std::function<bool()> killSwitch)
    : m_engine(engine), m_clock(clock), m_hops(std::move(hops)), m_killSwitch(std::move(killSwitch)) {
    connect(&engine, &QObject::destroyed, this, &HopChain::cancel); // nothing left to walk on
}

HopChain::~HopChain() = default;

void HopChain::cancel() {
    // Outside a wait only the flag is set; run() sees it at its next check.
    m_cancelled = true;
    if (m_waiting)
        m_waiting->release();
}

// m_hops.front() requires at least one hop.
QCoro::Task<HopChain::Outcome> HopChain::run() {
    QStringList names;
    for (const Hop& hop : m_hops)
        names << hop.name;
    logEvent("MultiHop", QStringLiteral("Chain %1").arg(names.join(QStringLiteral(" → "))));
    logEvent("MultiHop", QStringLiteral("Waiting for hop 1 (%1)…").arg(m_hops.front().name));
    const bool hopOne = co_await waitForHopOne();
    if (m_cancelled)
        co_return Outcome::Cancelled;
    if (!hopOne) {
        logEvent("MultiHop", QStringLiteral("Hop 1 never connected — aborting chain"));
        co_return Outcome::HopOneNotUp;
    }
    logEvent("MultiHop", QStringLiteral("Hop 1 connected (%1)").arg(m_hops.front().name));
    emit hopOneUp();
    co_await m_clock.sleep(afterHopOne);

    const int hopCount = static_cast<int>(m_hops.size());
    QString exit = m_hops.front().name;
    // Hops are numbered from 1 and stored from index 0. With 3 hops the loop visits hop 2
    // (m_hops[1]) and hop 3 (m_hops[2]), and sleeps only after hop 2.
    for (int hop = 2; hop <= hopCount; ++hop) {
        if (m_cancelled) {
            logEvent("MultiHop", QStringLiteral("Cancelled before hop %1").arg(hop));
            co_return Outcome::Cancelled;
        }
        exit = m_hops[static_cast<size_t>(hop - 1)].name;
        const bool up = co_await switchTo(hop);
        if (m_cancelled)
            co_return Outcome::Cancelled;
        // A hop that does not come up ends the walk after `unreachable` is emitted, and run()
        // still returns Complete.
        if (!up) {
            emit unreachable(hop);
            break;
        }
        emit reached(hop);
        if (hop < hopCount)
            co_await m_clock.sleep(betweenHops);
    }
    logEvent("MultiHop", QStringLiteral("Chain complete — exit via %1").arg(exit));
    co_return Outcome::Complete;
}

QCoro::Task<bool> HopChain::waitForHopOne() {
    // Already connected: nothing to wait for and no subscription made.
    if (m_engine.stage() == VpnStage::Connected)
        co_return true;
    auto wait = std::make_shared<Wait>();
    const std::unique_ptr<StageSubscription> stages = m_engine.vpnStageSnapshot();
    // The lambda shares ownership of `wait`. The connection ends when the subscription is
    // destroyed at the end of this coroutine.
    connect(stages.get(), &StageSubscription::stage, &wait->latch, [wait](VpnStage stage) {
        if (stage == VpnStage::Connected)
            wait->answerYes();
    });
    co_await waitAtMost(wait->latch, hopWait);
    if (!wait->answer && !m_cancelled)
        logEvent("MultiHop", QStringLiteral("Timed out waiting for hop 1 connected"));
    co_return wait->answer;
}

QCoro::Task<bool> HopChain::switchTo(int hop) {
    const Hop& target = m_hops[static_cast<size_t>(hop - 1)];
    logEvent("MultiHop", QStringLiteral("Hop %1/%2 → %3 (seamless switch)")
                             .arg(hop)
                             .arg(static_cast<int>(m_hops.size()))
                             .arg(target.name));
    emit movingTo(hop);
    if (m_cancelled)
        co_return false;

    // The new hop is up once the tunnel went down for the switch and came back; a tunnel that is not up now has
    // already dropped.
    auto wait = std::make_shared<Wait>();
    // The drop is counted as already seen when the tunnel is not connected at the start.
    auto sawDrop = std::make_shared<bool>(m_engine.stage() != VpnStage::Connected);
    const std::unique_ptr<StageSubscription> stages = m_engine.vpnStageSnapshot();
    // Stages Connected, Connecting, Connected answer yes on the second Connected. A Connected with
    // no drop before it is ignored.
    connect(stages.get(), &StageSubscription::stage, &wait->latch, [wait, sawDrop](VpnStage stage) {
        if (stage != VpnStage::Connected) {
            if (!*sawDrop)
                logEvent("MultiHop", QStringLiteral("Tunnel drop observed (stage=%1)").arg(stageText(stage)));
            *sawDrop = true;
        } else if (*sawDrop) {
            wait->answerYes();
        }
    });
    // The error is logged here because a detached task has no caller to receive it.
    auto runSwitch = [](Clock& clock, QCoro::Task<> switching, Millis limit) -> QCoro::Task<> {
        try {
            co_await finishesWithin(clock, std::move(switching), limit);
        } catch (const std::exception& error) {
            logEvent("MultiHop", QStringLiteral("switchServer error: %1").arg(QString::fromUtf8(error.what())));
        }
    };
    // Started detached, so the walk waits on the stage stream rather than on startVpn's return.
    // The kill-switch setting is read at each switch.
    startDetached("MultiHop", runSwitch(m_clock, m_engine.startVpn(target.config, m_killSwitch()), switchLimit));

    co_await waitAtMost(wait->latch, hopWait);
    if (!wait->answer && !m_cancelled)
        logEvent("MultiHop",
                 QStringLiteral("Hop %1 did not come up in time (stage=%2)").arg(hop).arg(stageText(m_engine.stage())));
    logEvent("MultiHop", wait->answer ? QStringLiteral("Hop %1 connected (%2)").arg(hop).arg(target.name)
                                      : QStringLiteral("Hop %1 FAILED (%2)").arg(hop).arg(target.name));
    // A cancel turns even a hop that came up into false.
    co_return wait->answer && !m_cancelled;
}

QCoro::Task<> HopChain::waitAtMost(SignalLatch& latch, Millis limit) {
    // Returns at once when cancelled or already released, so no timer is started.
    if (m_cancelled || latch.isReleased())
        co_return;
    std::unique_ptr<ClockTimer> timer = m_clock.createTimer();
    timer->setSingleShot(true);
    // The single-shot timer releases the same latch the awaited event would, and the caller tells
    // them apart by Wait::answer.
    connect(timer.get(), &ClockTimer::timeout, &latch, &SignalLatch::release);
    timer->start(limit);
    m_waiting = &latch;
    co_await latch.wait();
    // Cleared after the wait so that cancel() never releases a latch that belongs to a finished
    // wait.
    m_waiting = nullptr;
}
