#pragma once
// Runs a tunnel engine's operations one at a time, so that the newest intent wins.
//
// Every operation (start, switch, stop, kill switch change) waits for its turn; only one runs at a time. An
// operation that changes what the tunnel should be (start, switch, stop) is a new intent: from the moment it is
// asked for, every earlier intent is superseded. A superseded operation that is still waiting skips its work; one
// that is running sees superseded() at its next step and ends there without publishing anything, so the newer
// operation decides how the tunnel ends. Operations that only follow the current intent (a kill switch change, a
// stop after a dropped tunnel) ask for a turn without a new intent.
// Not tied to one engine: any engine whose operations are coroutines on one thread can run them through it.

#include <QCoroTask>

#include <deque>
#include <memory>

class SignalLatch;

class OperationQueue {
    struct State;

public:
    /// The right to run; given back when destroyed (also when the operation's coroutine ends by an error).
    class Turn {
    public:
        Turn(Turn&& other) noexcept;
        Turn& operator=(Turn&&) = delete;
        Turn(const Turn&) = delete;
        ~Turn();
        /// A newer intent was asked for after this operation's.
        bool superseded() const;

    private:
        friend class OperationQueue;
        Turn(std::shared_ptr<State> state, quint64 intent);
        std::shared_ptr<State> m_state;
        quint64 m_intent;
    };

    OperationQueue();
    ~OperationQueue();

    /// Records a new intent; every operation asked for before it is superseded from now on.
    quint64 newIntent();
    /// The intent in force: the newest one.
    quint64 currentIntent() const;
    /// Waits until no other operation runs; `intent` is what superseded() of the turn compares with.
    QCoro::Task<Turn> waitTurn(quint64 intent);
    /// An operation runs or waits.
    bool busy() const;
    /// The running operation's intent was superseded (false when none runs).
    bool runningSuperseded() const;

private:
    std::shared_ptr<State> m_state;
};
