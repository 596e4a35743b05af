#pragma once
// Saves the new account's recovery phrase where the user chooses. The phrase resets the account's password, so
// it is written only to the chosen file, readable by its owner alone, and never to a temporary folder. When no
// save dialog can open, or the file cannot be written, the text alone goes on the clipboard instead (and leaves
// it again after a minute).

#include <QByteArray>
#include <QCoroTask>
#include <QString>

class ClipboardGuard;
class Environment;
class FilePicker;

class RecoveryPhraseSaver {
public:
    enum class Result { savedToFile, cancelled, textOnly };
    static inline const QString fileName = QStringLiteral("recovery_phrase.txt");

    RecoveryPhraseSaver(Environment& environment, FilePicker& picker, ClipboardGuard& clipboard);

    /// The file's exact contents: title, rule, the phrase and the advice, lines joined by "\n", no final one.
    static QByteArray fileContents(const QString& phrase);
    /// What is handed over when no file can be.
    static QString textOnly(const QString& phrase);

    QCoro::Task<Result> save(QString phrase);

private:
    Environment& m_environment;
    FilePicker& m_picker;
    ClipboardGuard& m_clipboard;
};
