#pragma once
// "Save diagnostics…": asks where to save, gathers the facts (version, platform, engine state, helper status,
// the log file's last lines), builds the scrubbed report and writes it readable by its owner alone.

#include "controller/diagnostics_report.h"

#include <QCoroTask>
#include <QPointer>

class Environment;
class FilePicker;
class FileSystem;
class HomeController;
class PreferenceStore;

class DiagnosticsSaver {
public:
    enum class Result { saved, cancelled, failed };

    /// `home` may be null (no connection to describe).
    DiagnosticsSaver(const PreferenceStore& preferences, Environment& environment, FileSystem& files,
                     FilePicker& picker, HomeController* home);

    DiagnosticsFacts facts() const;
    QCoro::Task<Result> save();

private:
    QString helperStatus() const;

    const PreferenceStore& m_preferences;
    Environment& m_environment;
    FileSystem& m_files;
    FilePicker& m_picker;
    QPointer<HomeController> m_home;
};
