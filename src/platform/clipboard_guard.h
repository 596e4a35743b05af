#pragma once
// Puts a secret (recovery phrase, 2FA secret key) on the clipboard and takes it off again after a minute, as
// password managers do, unless something else was copied since. It lives as long as the process, not the page
// that copied, so the secret is cleared also after that page has gone.

#include "core/clock.h"

#include <QObject>
#include <QString>

#include <memory>

class DependencyRegistry;

class ClipboardGuard : public QObject {
    Q_OBJECT
public:
    static constexpr Millis clearAfter{60000};

    explicit ClipboardGuard(Clock& clock, QObject* parent = nullptr);
    ~ClipboardGuard() override;

    /// The guard kept in `registry`, made there on first use.
    static ClipboardGuard& in(DependencyRegistry& registry, Clock& clock);

    /// Copies `secret`; a later copy of another secret restarts the minute for that one.
    void copySecret(const QString& secret);

private:
    void clearIfStillThere();

    Clock& m_clock;
    std::unique_ptr<ClockTimer> m_timer;
    QString m_secret;
};
