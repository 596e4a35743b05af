/*
 * Holds remembered secrets in one process-wide set, created on first use; each is trimmed first,
 * so padded copies of one secret become a single entry.
 */
#include "core/session_secrets.h"

#include <QSet>

namespace {
QSet<QString>& secrets() {
    static QSet<QString> remembered;
    return remembered;
}
} // namespace

namespace SessionSecrets {

void remember(const QString& secret) {
    const QString trimmed = secret.trimmed();
    if (trimmed.size() >= 4)
        secrets().insert(trimmed);
}

QStringList all() {
    return secrets().values();
}

void forgetAll() {
    secrets().clear();
}

} // namespace SessionSecrets
