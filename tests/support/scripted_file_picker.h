#pragma once
// A file picker that answers from a script and records what it was asked.

#include "platform/file_picker.h"

#include <QQueue>
#include <QStringList>

class ScriptedFilePicker : public FilePicker {
public:
    /// Answers in order; when none is left the dialog counts as unavailable.
    QQueue<SaveLocation> answers;
    QStringList suggestedPaths;

    QCoro::Task<SaveLocation> askSaveLocation(QString, QString suggestedPath) override {
        suggestedPaths.append(suggestedPath);
        if (answers.isEmpty())
            co_return SaveLocation{SaveLocation::Kind::unavailable, {}};
        co_return answers.dequeue();
    }
};
