#pragma once
// Secrets the client handled in this process but keeps nowhere (a two-factor secret, a recovery phrase, a PIN as
// typed, a reset token): remembered in memory only, so that a diagnostics report can remove them wherever they
// turn up. Process-wide because the places that see them and the report share nothing else.

#include <QString>
#include <QStringList>

namespace SessionSecrets {
/// Empty and very short values are ignored: they would remove ordinary text.
void remember(const QString& secret);
QStringList all();
void forgetAll();
} // namespace SessionSecrets
