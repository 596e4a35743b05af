#pragma once
// The text a user attaches to a support request: client version, platform, engine state, helper status, the
// settings and the last few thousand log lines, with every secret replaced by a placeholder. Secrets are known
// values (the stored token, PIN hashes, private keys, the user's name and email, what the session remembered)
// in every form they may take in a log (plain, base64, URL-encoded), and shapes that are secret whatever their
// value (bearer credentials, WireGuard keys, email addresses, two-factor secrets).

#include <QByteArray>
#include <QString>
#include <QStringList>

class PreferenceStore;

struct DiagnosticsFacts {
    QString version;
    QString platform;
    QString engineState;
    QString helperStatus;
    QStringList logLines;
};

class DiagnosticsReport {
public:
    static inline const QString placeholder = QStringLiteral("[removed]");
    static constexpr int logLineCount = 3000;

    explicit DiagnosticsReport(const PreferenceStore& preferences);

    /// The report's text, scrubbed.
    QByteArray build(const DiagnosticsFacts& facts) const;
    /// `text` with every secret replaced.
    QString scrub(const QString& text) const;
    /// The secret values known now, longest first.
    QStringList knownSecrets() const;

private:
    QString settingsSection() const;

    const PreferenceStore& m_preferences;
};
