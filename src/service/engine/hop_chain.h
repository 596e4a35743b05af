#pragma once
// A multi-hop chain walked on one engine: hop 1 comes up through the connect its owner starts, then the running
// tunnel is switched seamlessly to each further hop in turn, so only one tunnel is up at a time. The walk follows
// the engine's stage stream (a hop is reached when the tunnel drops and comes back up after its switch); the
// switches go through the engine's own queue like any other start.
// The owner hears of each step through the signals, which are emitted synchronously so that it can act on the
// hop (select it, hold the screens) before the switch begins.

#include "model/vpn_config.h"
#include "core/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class SignalLatch;
class VpnEngine;

class HopChain : public QObject {
    Q_OBJECT
public:
    struct Hop {
        VpnConfig config;
        QString name; ///< for the log
    };
    /// How long the walk waits for a hop to come up: hop 1 after its connect, a further hop after its switch.
    static constexpr Millis hopWait{60000};
    enum class Outcome {
        Complete,    ///< the last hop was reached, or a hop that could not be reached ended the walk early
        HopOneNotUp, ///< hop 1 never came up: nothing was switched
        Cancelled,   ///< cancel() was called; nothing more was done after it
    };

    /// `killSwitch` is asked at each switch, so that a change made during the walk applies to the next hop.
    HopChain(VpnEngine& engine, Clock& clock, std::vector<Hop> hops, std::function<bool()> killSwitch);
    ~HopChain() override;

    /// Walks the chain once. The caller keeps this object alive until it ends.
    QCoro::Task<Outcome> run();
    /// Ends the walk at its next step; a wait under way ends at once. Also when the engine goes away.
    void cancel();
    bool cancelled() const { return m_cancelled; }

signals:
    void hopOneUp();
    /// The switch to `hop` (1-based) is about to begin.
    void movingTo(int hop);
    void reached(int hop);
    void unreachable(int hop);

private:
    /// True when the tunnel is (or comes) up within `limit`.
    QCoro::Task<bool> waitForHopOne();
    /// Switches to `hop` and waits for the tunnel to drop and come back up.
    QCoro::Task<bool> switchTo(int hop);
    /// Waits for the latch, at most `limit`, or until cancelled.
    QCoro::Task<> waitAtMost(SignalLatch& latch, Millis limit);

    VpnEngine& m_engine;
    Clock& m_clock;
    std::vector<Hop> m_hops;
    std::function<bool()> m_killSwitch;
    bool m_cancelled = false;
    SignalLatch* m_waiting = nullptr; // the latch a wait under way listens to, released by cancel()
};
