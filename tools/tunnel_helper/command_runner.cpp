#include "command_runner.h"

#include <QProcess>
#include <QtDebug>

#include <QCoroSignal>

#include <chrono>
#include <csignal>

QString CommandResult::reason() const {
    const QString text = QString::fromUtf8(err.isEmpty() ? out : err).trimmed();
    return text.isEmpty() ? QStringLiteral("exit code %1").arg(exitCode) : text;
}

QCoro::Task<CommandResult> ProcessCommandRunner::run(QString program, QStringList arguments, QByteArray input) {
    // One line per tool run (arguments hold no secret: those go on standard input), so what a connect costs can
    // be read from the log.
    qInfo().noquote() << "[Helper] $" << program << arguments.join(QLatin1Char(' '));
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // The helper blocks SIGTERM for its own orderly stop; the tools it runs must not inherit that.
    process.setChildProcessModifier([] {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
    });
    CommandResult result;
    process.start();
    while (process.state() == QProcess::Starting)
        co_await qCoro(&process, &QProcess::stateChanged);
    if (process.state() != QProcess::Running) {
        result.err = QStringLiteral("%1 could not be started").arg(program).toUtf8();
        qWarning().noquote() << "[Helper]" << program << arguments.join(QLatin1Char(' ')) << "->" << result.reason();
        co_return result;
    }
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (process.state() != QProcess::NotRunning &&
        !co_await qCoro(&process, &QProcess::finished, std::chrono::seconds(20))) {
        process.kill();
        if (process.state() != QProcess::NotRunning)
            co_await qCoro(&process, &QProcess::finished, std::chrono::seconds(2));
        result.err = QStringLiteral("%1 did not finish in time").arg(program).toUtf8();
        co_return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    co_return result;
}
