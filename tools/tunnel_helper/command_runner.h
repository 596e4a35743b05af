#pragma once
// Runs the network tools (ip, wg, nft, wireguard-go) as argument lists, never through a shell. Secrets go in on
// standard input, never on a command line.

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

struct CommandResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    bool ok() const { return exitCode == 0; }
    /// The tool's own complaint, for error replies and the log.
    QString reason() const;
};

class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    virtual QCoro::Task<CommandResult> run(QString program, QStringList arguments, QByteArray input = {}) = 0;
};

/// The real one: QProcess, 20 seconds at most per tool.
class ProcessCommandRunner : public CommandRunner {
public:
    QCoro::Task<CommandResult> run(QString program, QStringList arguments, QByteArray input = {}) override;
};
