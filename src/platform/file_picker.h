#pragma once
// The system's file dialogs: a chooser for one picture, one for a program and a save dialog. Tests register a picker
// with scripted answers instead of showing anything.

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

/// What a save dialog came back with.
struct SaveLocation {
    enum class Kind { chosen, cancelled, unavailable };
    Kind kind = Kind::unavailable;
    /// The chosen file's path, only with Kind::chosen.
    QString path;
};

class FilePicker {
public:
    virtual ~FilePicker() = default;
    /// The chosen picture's path; nothing when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> pickImage() = 0;
    /// The chosen program file's path; nothing when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> pickProgram() = 0;
    /// Asks where to save a file, starting at `suggestedPath` (folder and file name).
    virtual QCoro::Task<SaveLocation> askSaveLocation(QString title, QString suggestedPath) = 0;

    /// The picker registered in the current registry; the system dialogs when none is.
    static FilePicker& current();
};

/// The system's native file dialogs, opened over the active window.
std::unique_ptr<FilePicker> makeSystemFilePicker();
