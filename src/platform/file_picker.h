#pragma once
// The system's file chooser for one picture. Tests answer it in advance instead of showing anything.

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

class FilePicker {
public:
    virtual ~FilePicker() = default;
    /// The chosen file's path; nothing when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> pickImage() = 0;

    /// The picker registered in the current registry; the system's chooser when none is.
    static FilePicker& current();
};

/// The system's file chooser, opened over the active window.
std::unique_ptr<FilePicker> makeSystemFilePicker();
