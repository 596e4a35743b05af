#pragma once
// Simple stand-ins for the seams that need no simulated machine.

#include "platform/data_protection.h"
#include "platform/device_info.h"
#include "platform/environment.h"
#include "platform/file_picker.h"
#include "platform/network_interfaces.h"
#include "platform/process_runner.h"
#include "platform/url_launcher.h"

#include <QMap>
#include <QQueue>
#include <QStringList>

/// Reversible but not readable: the plain bytes never appear in a blob. Blobs are bound to their purpose.
class FakeDataProtection : public DataProtection {
public:
    QByteArray protect(const QByteArray& plain, const QString& purpose) override;
    std::optional<QByteArray> unprotect(const QByteArray& blob, const QString& purpose) override;
    bool keyInProfileFile() const override { return keyFile; }
    bool keyFile = false;
};

class FixedDeviceInfo : public DeviceInfo {
public:
    std::optional<QString> id = QStringLiteral("test-machine-id");
    QString name = QStringLiteral("TEST-PC");
    std::optional<QString> machineId() const override { return id; }
    QString computerName() const override { return name; }
};

class FixedEnvironment : public Environment {
public:
    QMap<QString, QString> variables;
    QString appDir = QStringLiteral("C:\\Program Files\\KorvaneVPN");
    QString documents;
    QString appData;
    qint64 pid = 4242;
    QString variable(const QString& name) const override { return variables.value(name); }
    QString applicationDir() const override { return appDir; }
    QString documentsDir() const override { return documents; }
    QString appDataDir() const override { return appData; }
    qint64 processId() const override { return pid; }
};

class FakeNetworkInterfaces : public NetworkInterfaces {
public:
    QMap<QString, TrafficCounters> adapters;
    QStringList names() const override { return adapters.keys(); }
    std::optional<TrafficCounters> counters(const QString& name) const override {
        if (!adapters.contains(name))
            return std::nullopt;
        return adapters.value(name);
    }
};

/// A machine where no program can be started; for code that must not depend on one.
class RefusingProcessRunner : public ProcessRunner {
public:
    QCoro::Task<ProcessResult> run(QString program, QStringList, std::chrono::milliseconds) override {
        co_return ProcessResult{-1, QString(), QStringLiteral("Failed to start ") + program};
    }
    std::optional<qint64> startDetached(const QString&, const QStringList&) override { return std::nullopt; }
    bool kill(qint64) override { return false; }
};

/// A file chooser answered in advance: `answer` is what the user picks (nothing: cancelled).
/// Answers the file dialogs from a script and records what it was asked.
class ScriptedFilePicker : public FilePicker {
public:
    /// The picture chooser's answer, and how often it was asked.
    std::optional<QString> answer;
    int asked = 0;
    /// Save dialog answers in order; when none is left the dialog counts as unavailable.
    QQueue<SaveLocation> answers;
    QStringList suggestedPaths;

    QCoro::Task<std::optional<QString>> pickImage() override {
        ++asked;
        co_return answer;
    }
    /// The program chooser's answer.
    std::optional<QString> programAnswer;
    QCoro::Task<std::optional<QString>> pickProgram() override { co_return programAnswer; }
    QCoro::Task<SaveLocation> askSaveLocation(QString, QString suggestedPath) override {
        suggestedPaths.append(suggestedPath);
        if (answers.isEmpty())
            co_return SaveLocation{SaveLocation::Kind::unavailable, {}};
        co_return answers.dequeue();
    }
};

/// Records the addresses handed to the system instead of opening them; `succeeds` is its answer.
class RecordingUrlLauncher : public UrlLauncher {
public:
    QList<QUrl> opened;
    bool succeeds = true;
    bool open(const QUrl& url) override {
        opened.append(url);
        return succeeds;
    }
};
