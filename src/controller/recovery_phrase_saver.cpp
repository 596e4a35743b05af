/*
 * Writes a recovery phrase to a file the user picks, with the guarded clipboard as the fallback.
 * save suggests recovery_phrase.txt in the documents folder, or the bare name when no folder is
 * known. Only an explicit cancel returns without handing the phrase over; a dialog error, an
 * unavailable dialog or a failed write all end in the clipboard copy.
 */
#include "controller/recovery_phrase_saver.h"

#include "platform/environment.h"
#include "platform/file_picker.h"
#include "platform/owner_only_file.h"
#include "platform/clipboard_guard.h"
#include "core/log.h"

#include <QDir>

namespace {
const QString title = QStringLiteral("KorvaneVPN Recovery Phrase");
}

RecoveryPhraseSaver::RecoveryPhraseSaver(Environment& environment, FilePicker& picker, ClipboardGuard& clipboard)
    : m_environment(environment), m_picker(picker), m_clipboard(clipboard) {}

QByteArray RecoveryPhraseSaver::fileContents(const QString& phrase) {
    const QStringList lines = {
        title,     QString(24, QLatin1Char('=')),
        QString(), phrase,
        QString(), QStringLiteral("Keep this file safe. You will need this phrase to reset your password.")};
    return lines.join(QLatin1Char('\n')).toUtf8();
}

QString RecoveryPhraseSaver::textOnly(const QString& phrase) {
    // Gives the title, a colon and a space, then the phrase, all on one line.
    return title + QStringLiteral(": ") + phrase;
}

QCoro::Task<RecoveryPhraseSaver::Result> RecoveryPhraseSaver::save(QString phrase) {
    const QString documents = m_environment.documentsDir();
    const QString suggested = documents.isEmpty() ? fileName : QDir(documents).filePath(fileName);
    // Starts as unavailable so that a dialog that throws falls through to the clipboard path.
    SaveLocation location{SaveLocation::Kind::unavailable, {}};
    try {
        location = co_await m_picker.askSaveLocation(title, suggested);
    } catch (const std::exception& error) {
        logEvent("Recovery", QStringLiteral("Save dialog failed: %1").arg(QString::fromUtf8(error.what())));
    }
    if (location.kind == SaveLocation::Kind::cancelled)
        co_return Result::cancelled;
    // A chosen location whose write fails also reaches the clipboard fallback.
    if (location.kind == SaveLocation::Kind::chosen && writeOwnerOnlyFile(location.path, fileContents(phrase)))
        co_return Result::savedToFile;
    logEvent("Recovery", QStringLiteral("No file saved; handing over the text alone"));
    m_clipboard.copySecret(textOnly(phrase));
    co_return Result::textOnly;
}
