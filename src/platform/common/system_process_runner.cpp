/*
 * Runs external programs. run starts a QProcess and waits on one SignalLatch, which a normal exit,
 * a failed start or the Clock's time limit releases; it then turns what happened into a
 * ProcessResult. startDetached and kill pass the work on to QProcess and killProcess.
 */
#include "platform/process_runner.h"
#include "platform/process_kill.h"

#include "core/clock.h"
#include "core/signal_latch.h"

#include <QProcess>
#include <QStringDecoder>

namespace {

// Output is decoded in the system's text encoding.
QString decodeLocal(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::System);
    return decoder.decode(bytes);
}

class SystemProcessRunner final : public ProcessRunner {
public:
    explicit SystemProcessRunner(Clock& clock) : m_clock(clock) {}

    QCoro::Task<ProcessResult> run(QString program, QStringList arguments, std::chrono::milliseconds limit) override {
        // The process is made without a parent so it can outlive this coroutine when the limit
        // passes first.
        auto* process = new QProcess();

        SignalLatch done;
        bool failedToStart = false;
        QObject::connect(process, &QProcess::finished, &done, &SignalLatch::release);
        // Other errors, such as a crash, are left to finished, which still fires afterwards.
        QObject::connect(process, &QProcess::errorOccurred, &done, [&](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            failedToStart = true;
            done.release();
        });
        auto limitTimer = m_clock.createTimer();
        limitTimer->setSingleShot(true);
        bool timedOut = false;
        // Every connection uses done as its context, so the connections are cut when the
        // coroutine's locals go and can no longer reach the captured references.
        QObject::connect(limitTimer.get(), &ClockTimer::timeout, &done, [&] {
            timedOut = true;
            done.release();
        });
        limitTimer->start(limit);
        process->start(program, arguments);
        co_await done.wait();

        if (failedToStart) {
            process->deleteLater();
            co_return ProcessResult{-1, QString(), QStringLiteral("Failed to start %1").arg(program)};
        }
        // If the limit fired but the program had already ended, the normal result below is still
        // returned.
        if (timedOut && process->state() != QProcess::NotRunning) {
            // Left running: it is reaped and deleted whenever it ends.
            QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
            co_return ProcessResult::timeout();
        }
        // A crash gives exit code -1; stdout and stderr are read only once the process is done.
        ProcessResult result{process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1,
                             decodeLocal(process->readAllStandardOutput()),
                             decodeLocal(process->readAllStandardError())};
        process->deleteLater();
        co_return result;
    }

    std::optional<qint64> startDetached(const QString& program, const QStringList& arguments) override {
        qint64 pid = 0;
        if (!QProcess::startDetached(program, arguments, QString(), &pid))
            return std::nullopt;
        return pid;
    }

    bool kill(qint64 pid) override { return killProcess(pid); }

private:
    Clock& m_clock;
};

} // namespace

std::unique_ptr<ProcessRunner> makeSystemProcessRunner(Clock& clock) {
    return std::make_unique<SystemProcessRunner>(clock);
}
