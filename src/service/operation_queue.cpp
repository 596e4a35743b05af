/*
 * Runs coroutine operations one turn at a time and keeps count of which intent is newest. The
 * queue and every Turn share one State through a shared pointer, so a live turn or a suspended
 * waitTurn keeps it alive even past the queue. waitTurn either takes the free slot or parks on a
 * latch at the back of a FIFO. A Turn that still holds the state ends its turn on destruction: it
 * either clears running or hands the slot, with running left set, to the oldest waiter through a
 * queued release. Intents are a counter, and superseded() means holding a number below the latest.
 */
#include "service/operation_queue.h"

#include "core/signal_latch.h"

#include <QMetaObject>

struct OperationQueue::State {
    quint64 latest = 0;
    bool running = false;
    quint64 runningIntent = 0;
    std::deque<std::shared_ptr<SignalLatch>> waiting;
};

OperationQueue::OperationQueue() : m_state(std::make_shared<State>()) {}

OperationQueue::~OperationQueue() = default;

quint64 OperationQueue::newIntent() {
    // Intents start at 1, so 0 is never issued.
    return ++m_state->latest;
}

quint64 OperationQueue::currentIntent() const {
    return m_state->latest;
}

bool OperationQueue::busy() const {
    return m_state->running || !m_state->waiting.empty();
}

bool OperationQueue::runningSuperseded() const {
    return m_state->running && m_state->runningIntent < m_state->latest;
}

QCoro::Task<OperationQueue::Turn> OperationQueue::waitTurn(quint64 intent) {
    std::shared_ptr<State> state = m_state;
    if (state->running || !state->waiting.empty()) {
        auto latch = std::make_shared<SignalLatch>();
        state->waiting.push_back(latch);
        co_await latch->wait(); // the turn before hands over with `running` still set
    }
    state->running = true;
    state->runningIntent = intent;
    co_return Turn(state, intent);
}

OperationQueue::Turn::Turn(std::shared_ptr<State> state, quint64 intent)
    : m_state(std::move(state)), m_intent(intent) {}

OperationQueue::Turn::Turn(Turn&& other) noexcept : m_state(std::move(other.m_state)), m_intent(other.m_intent) {}

OperationQueue::Turn::~Turn() {
    if (!m_state)
        return;
    if (m_state->waiting.empty()) {
        m_state->running = false;
        return;
    }
    // The oldest waiter goes first.
    std::shared_ptr<SignalLatch> next = m_state->waiting.front();
    m_state->waiting.pop_front();
    // Handed over from the event loop, not from inside the ending operation's frame.
    QMetaObject::invokeMethod(
        next.get(), [next] { next->release(); }, Qt::QueuedConnection);
}

bool OperationQueue::Turn::superseded() const {
    return m_intent < m_state->latest;
}
