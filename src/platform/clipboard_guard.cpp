/*
 * Sets the clipboard text, remembers it, and starts a single-shot timer from the Clock. When the
 * timer fires, the clipboard is cleared only if it still holds that same text.
 */
#include "platform/clipboard_guard.h"

#include "core/dependency_registry.h"

#include <QClipboard>
#include <QGuiApplication>

ClipboardGuard::ClipboardGuard(Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

ClipboardGuard::~ClipboardGuard() = default;

// There is one guard per registry: the first call stores it there, and later calls return that
// same guard and ignore their clock.
ClipboardGuard& ClipboardGuard::in(DependencyRegistry& registry, Clock& clock) {
    if (ClipboardGuard* guard = registry.find<ClipboardGuard>())
        return *guard;
    return registry.put(std::make_unique<ClipboardGuard>(clock), true);
}

void ClipboardGuard::copySecret(const QString& secret) {
    QGuiApplication::clipboard()->setText(secret);
    m_secret = secret;
    // Replacing m_timer releases the previous timer object, so only the latest copy's minute stays
    // pending.
    m_timer = m_clock.createTimer();
    m_timer->setSingleShot(true);
    connect(m_timer.get(), &ClockTimer::timeout, this, &ClipboardGuard::clearIfStillThere);
    m_timer->start(clearAfter);
}

void ClipboardGuard::clearIfStillThere() {
    // Only our own copy is taken away: whatever the user copied since stays.
    if (!m_secret.isEmpty() && QGuiApplication::clipboard()->text() == m_secret)
        QGuiApplication::clipboard()->clear();
    m_secret.clear();
}
