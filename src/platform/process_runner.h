#pragma once
// Process seam: short-lived tools run with a time limit; long-lived ones start detached.

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class Clock;

struct ProcessResult {
    int exitCode = -1;
    QString stdOut;
    QString stdErr;

    static ProcessResult timeout() { return {-1, QString(), QStringLiteral("Timeout")}; }
    bool isTimeout() const { return exitCode == -1 && stdErr == QLatin1String("Timeout"); }
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    /// Runs `program` directly (no shell). Past `limit` it yields ProcessResult::timeout() and leaves the
    /// process running; it is reaped when it ends. A program that cannot start yields exit code -1 with the
    /// reason in stdErr.
    virtual QCoro::Task<ProcessResult> run(QString program, QStringList arguments, std::chrono::milliseconds limit) = 0;
    /// Starts a process that outlives the client; returns its pid, or nothing when it could not start.
    virtual std::optional<qint64> startDetached(const QString& program, const QStringList& arguments) = 0;
    /// Ends a process started by startDetached.
    virtual bool kill(qint64 pid) = 0;
};

std::unique_ptr<ProcessRunner> makeSystemProcessRunner(Clock& clock);
