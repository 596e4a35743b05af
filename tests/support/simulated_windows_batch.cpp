// cmd.exe for the simulated host: runs a .bat/.cmd file line by line, with %variables%, "if [not] exist",
// parenthesised blocks, echo, set, mkdir, copy, ping as a pause, ^ escapes and >, >>, 2>nul, 2>&1 redirections.
#include "simulated_windows_host.h"

#include "manual_clock.h"

#include <QRegularExpression>

#include <algorithm>

using namespace std::chrono_literals;

// Shared by a run and every block nested in it: whether writes count as elevated, the last exit
// code read by %errorlevel% and "if not errorlevel", and variables stored under lower-cased names.
struct SimulatedWindowsHost::BatchState {
    bool elevated = true;
    int errorLevel = 0;
    QMap<QString, QString> variables;
};

namespace {

// One redirection taken off a command line: stream 1 is stdout and 2 is stderr, and append marks
// ">>".
struct Redirect {
    int stream = 1;
    bool append = false;
    QString target; // a path, "nul", or "&1"
};

// The command with its redirections removed and its escapes undone, followed by its redirections
// in the order they appeared.
struct ParsedCommand {
    QString text;
    QList<Redirect> redirects;
};

/// Splits off redirections and undoes ^ escapes, both only outside double quotes, as cmd does.
ParsedCommand parseCommand(const QString& line) {
    ParsedCommand parsed;
    bool inQuotes = false;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = line.at(i);
        // Quotes stay in the text so that splitArguments can still group on them; only the quoting
        // state flips.
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            parsed.text += c;
        } else if (!inQuotes && c == QLatin1Char('^') && i + 1 < n) {
            parsed.text += line.at(++i);
        } else if (!inQuotes && c == QLatin1Char('>')) {
            Redirect redirect;
            const QString& text = parsed.text;
            // A "2" counts as the stderr stream only when it stands alone, at the start or after a
            // space. So "echo x 2>nul" gives stream 2, while "echo 12>f" keeps "12" in the text
            // and redirects stdout.
            if (text.endsWith(QLatin1Char('2')) && (text.size() == 1 || text.at(text.size() - 2) == QLatin1Char(' '))) {
                redirect.stream = 2;
                parsed.text.chop(1);
            }
            // A second ">" makes it an append, and i steps over it.
            if (i + 1 < n && line.at(i + 1) == QLatin1Char('>')) {
                redirect.append = true;
                ++i;
            }
            // Moves past the ">" and skips spaces, so "> out.txt" and ">out.txt" give the same
            // target.
            ++i;
            while (i < n && line.at(i) == QLatin1Char(' '))
                ++i;
            // A quoted target runs to the next quote and the quotes are dropped; the loop's ++i
            // then moves past the closing quote.
            if (i < n && line.at(i) == QLatin1Char('"')) {
                const qsizetype end = line.indexOf(QLatin1Char('"'), i + 1);
                redirect.target = line.mid(i + 1, end - i - 1);
                i = end;
            } else {
                // An unquoted target ends at the next space; --i leaves i on its last character,
                // so the loop's ++i lands on that space. Example: "2>&1" reads the target "&1".
                while (i < n && line.at(i) != QLatin1Char(' '))
                    redirect.target += line.at(i++);
                --i;
            }
            parsed.redirects << redirect;
        } else {
            parsed.text += c;
        }
    }
    // Trimmed so that spaces left where a redirection stood do not reach the verb or echo's text.
    parsed.text = parsed.text.trimmed();
    return parsed;
}

/// The program's view of its command line (the C runtime's rules: quotes group, \" is a literal quote).
QStringList splitArguments(const QString& text) {
    QStringList arguments;
    QString current;
    bool inQuotes = false;
    bool started = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Backslashes are special only before a quote: 2n of them and a quote give n backslashes
        // and flip quoting, while 2n+1 give n backslashes and a literal quote. Anywhere else they
        // stay as written. Example: \\\" yields \".
        if (c == QLatin1Char('\\')) {
            qsizetype slashes = 0;
            while (i < text.size() && text.at(i) == QLatin1Char('\\')) {
                ++slashes;
                ++i;
            }
            started = true;
            if (i < text.size() && text.at(i) == QLatin1Char('"')) {
                current += QString(slashes / 2, QLatin1Char('\\'));
                if (slashes % 2 == 1)
                    current += QLatin1Char('"');
                else
                    inQuotes = !inQuotes;
            } else {
                current += QString(slashes, QLatin1Char('\\'));
                // Steps back so that the for loop's ++i reads the character after the backslashes.
                --i;
            }
        } else if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            // The quote itself never enters the argument; started makes "" still produce an empty
            // argument.
            started = true;
        } else if (c == QLatin1Char(' ') && !inQuotes) {
            // A space outside quotes ends an argument; repeated spaces add no empty ones, because
            // started is false between them.
            if (started)
                arguments << current;
            current.clear();
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    if (started)
        arguments << current;
    return arguments;
}

// Returns the first later line whose trimmed text starts with ")", or -1 when there is none.
// Nested blocks are not counted, so the first ")" closes the block.
qsizetype closingLine(const QStringList& lines, qsizetype from) {
    for (qsizetype j = from; j < lines.size(); ++j)
        if (lines.at(j).trimmed().startsWith(QLatin1Char(')')))
            return j;
    return -1;
}

} // namespace

QCoro::Task<int> SimulatedWindowsHost::runBatchElevated(QString path) {
    // The same as runBatch, with every write treated as an administrator's.
    co_return co_await runBatch(path, true);
}

// A missing file gives errorlevel 1 without running anything; otherwise the result is the
// errorlevel left by the last command.
QCoro::Task<int> SimulatedWindowsHost::runBatch(QString path, bool elevated) {
    const auto content = readFile(path);
    if (!content)
        co_return 1;
    // When the file ends with CRLF, splitting on CRLF leaves an empty last entry. Anything else in
    // that entry means the last line lacked CRLF, which goes into problems, and the entry is
    // dropped either way.
    QStringList lines = QString::fromUtf8(*content).split(QStringLiteral("\r\n"));
    if (!lines.last().isEmpty())
        problems << QStringLiteral("last line without CRLF in ") + path;
    lines.removeLast();
    // A bare LF survives the CRLF split inside a line, so finding one flags a line ended by LF
    // alone.
    for (const QString& line : lines)
        if (line.contains(QLatin1Char('\n')))
            problems << QStringLiteral("line ended by LF alone in ") + path;
    BatchState state;
    state.elevated = elevated;
    // With no capture target, top-level output is dropped unless a redirection writes it
    // somewhere.
    co_await runBatchLines(lines, state, nullptr);
    co_return state.errorLevel;
}

// Blocks recurse on the lines between "(" and the matching ")" with the same state, so variables
// and errorlevel carry through. When captured is given, it collects stdout that no redirection
// took.
QCoro::Task<> SimulatedWindowsHost::runBatchLines(QStringList lines, BatchState& state, QString* captured) {
    // A name holds only letters and underscores, so "%1" or a lone "%" stays literal.
    static const QRegularExpression variable(QStringLiteral("%([A-Za-z_]+)%"));
    static const QRegularExpression condition(QStringLiteral(R"re(^if (not )?exist "([^"]*)" (.+)$)re"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression levelCondition(QStringLiteral(R"re(^if not errorlevel ([0-9]+) (.+)$)re"),
                                                   QRegularExpression::CaseInsensitiveOption);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i).trimmed();
        // cmd expands variables when it reads a line, before it parses it; in a batch file "%%" is one "%".
        QString expanded;
        for (qsizetype at = 0; at < line.size(); ++at) {
            if (line.at(at) != QLatin1Char('%')) {
                expanded += line.at(at);
                continue;
            }
            if (line.mid(at, 2) == QLatin1String("%%")) {
                expanded += QLatin1Char('%');
                ++at;
                continue;
            }
            // Anchored at the "%", so only a name that starts right here counts. Example: after
            // "set name=x", "a%NAME%b" becomes "axb", and an unknown variable expands to nothing.
            const auto match = variable.match(line, at, QRegularExpression::NormalMatch,
                                              QRegularExpression::AnchorAtOffsetMatchOption);
            if (!match.hasMatch()) {
                expanded += QLatin1Char('%');
                continue;
            }
            // errorlevel, date and time are computed on each read and take precedence over a
            // variable set with the same name; date and time come from the manual clock.
            const QString name = match.captured(1).toLower();
            QString value = state.variables.value(name);
            if (name == QLatin1String("errorlevel"))
                value = QString::number(state.errorLevel);
            else if (name == QLatin1String("date"))
                value = m_clock.now().toString(QStringLiteral("ddd MM/dd/yyyy"));
            else if (name == QLatin1String("time"))
                value = m_clock.now().toString(QStringLiteral("HH:mm:ss.zz"));
            expanded += value;
            // Continues after the closing "%", which the loop's ++at then passes.
            at = match.capturedEnd() - 1;
        }
        line = expanded;
        if (line.isEmpty())
            continue;
        // A line that is only "(" opens a block; its output is gathered and written through the
        // closing line's redirections, as in "( ... ) > file".
        if (line == QLatin1String("(")) {
            const qsizetype end = closingLine(lines, i + 1);
            if (end < 0) {
                problems << QStringLiteral("unclosed block");
                co_return;
            }
            QString output;
            // The block writes into its own string and not into captured, so only the redirections
            // on ")" decide where its output ends up.
            co_await runBatchLines(lines.mid(i + 1, end - i - 1), state, &output);
            // The text after ")" is parsed for redirections, and only stdout ones are written;
            // ">>" adds the block's output after the file's current content, or after nothing when
            // the file does not exist.
            const ParsedCommand closing = parseCommand(lines.at(end).trimmed().mid(1));
            for (const Redirect& redirect : closing.redirects) {
                const QByteArray previous =
                    redirect.append ? readFile(redirect.target).value_or(QByteArray()) : QByteArray();
                if (redirect.stream == 1 && !writeAny(redirect.target, previous + output.toUtf8(), state.elevated))
                    problems << QStringLiteral("cannot write ") + redirect.target;
            }
            // Execution resumes after the closing line.
            i = end;
            continue;
        }
        // Runs the command when the last exit code is below N. Example: after exit code 0, "if not
        // errorlevel 1 echo ok" echoes.
        if (const auto match = levelCondition.match(line); match.hasMatch()) {
            if (state.errorLevel < match.captured(1).toInt())
                co_await runBatchCommand(match.captured(2), state, captured);
            continue;
        }
        if (const auto match = condition.match(line); match.hasMatch()) {
            // "not " inverts the result of exists.
            const bool holds = exists(match.captured(2)) != !match.captured(1).isEmpty();
            const QString rest = match.captured(3).trimmed();
            // "if exist "p" (" opens a block that runs only when the condition holds; either way
            // execution goes on after its ")". Unlike a bare block, its output flows into
            // captured.
            if (rest == QLatin1String("(")) {
                const qsizetype end = closingLine(lines, i + 1);
                if (holds)
                    co_await runBatchLines(lines.mid(i + 1, end - i - 1), state, captured);
                i = end;
            } else if (holds) {
                co_await runBatchCommand(rest, state, captured);
            }
            continue;
        }
        co_await runBatchCommand(line, state, captured);
    }
}

// Built-in verbs are handled here and everything else goes through execute. The exit code becomes
// the errorlevel; stdout and stderr are then routed by the redirections, and the exit code is
// returned.
QCoro::Task<int> SimulatedWindowsHost::runBatchCommand(QString line, BatchState& state, QString* captured) {
    const ParsedCommand parsed = parseCommand(line);
    const QStringList words = splitArguments(parsed.text);
    const QString verb = words.value(0).toLower();
    ProcessResult result{0, QString(), QString()};
    // "@echo" lines and empty text return before errorlevel is set, so they leave it unchanged.
    if (verb == QLatin1String("@echo") || parsed.text.isEmpty()) {
        co_return 0;
    } else if (verb == QLatin1String("echo")) {
        // Drops "echo " and keeps the rest as typed, ended with CRLF.
        result.stdOut = parsed.text.mid(5) + QStringLiteral("\r\n");
    } else if (verb == QLatin1String("set")) {
        QString assignment = parsed.text.mid(4);
        // set "NAME=value": the quotes only guard the value on the line.
        if (assignment.size() >= 2 && assignment.startsWith(QLatin1Char('"')) && assignment.endsWith(QLatin1Char('"')))
            assignment = assignment.mid(1, assignment.size() - 2);
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        // The name is stored lower-cased so %Name% and %NAME% both find it, and the value after
        // the first "=" is kept as written. Example: set "Dir=C:\a b" stores dir as "C:\a b".
        state.variables.insert(assignment.left(equals).toLower(), assignment.mid(equals + 1));
    } else if (verb == QLatin1String("rmdir") && words.size() == 2) {
        // Without /s only a junction or an empty folder goes; a junction's target is left as it is.
        const QString folder = key(words.at(1));
        // Empty means no stored folder lies below it and no file sits directly in it.
        const bool empty =
            std::none_of(m_directories.keyBegin(), m_directories.keyEnd(),
                         [&](const QString& entry) { return entry.startsWith(folder + QLatin1Char('\\')); }) &&
            listFiles(words.at(1)).isEmpty();
        if (junctions.remove(folder) > 0 || (isDirectory(words.at(1)) && empty))
            m_directories.remove(folder);
        else
            result = {1, QString(), QStringLiteral("The directory is not empty.\r\n")};
    } else if (verb == QLatin1String("mkdir")) {
        // mkdir on an existing path fails with exit code 1; otherwise every missing parent is made
        // too.
        result.exitCode = exists(words.value(1)) ? 1 : (makePathAny(words.value(1)) ? 0 : 1);
    } else if (verb == QLatin1String("copy") && words.size() == 4 && words.at(1) == QLatin1String("/Y")) {
        const auto content = readFile(words.at(2));
        if (content && writeAny(words.at(3), *content, state.elevated))
            result.stdOut = QStringLiteral("        1 file(s) copied.\r\n");
        else
            result = {1, QString(), QStringLiteral("The system cannot find the file specified.\r\n")};
    } else if (verb == QLatin1String("ping") && words.size() == 4 && words.at(2) == QLatin1String("-n")) {
        // "ping -n N host" pauses N-1 seconds on the manual clock, as its pings go one second
        // apart; an N of 0 or 1, or one that is not a number, waits nothing.
        co_await m_clock.sleep(std::chrono::seconds(std::max(words.at(3).toInt() - 1, 0)));
    } else {
        // Any other program runs through execute with a 60-second limit and the batch's elevation.
        result = co_await execute(words.value(0), words.mid(1), 60s, state.elevated);
    }
    state.errorLevel = result.exitCode;

    QString toStdout = result.stdOut;
    QString toStderr = result.stdErr;
    bool stdoutRedirected = false;
    // Stderr redirections are applied first: "2>&1" appends stderr to stdout, and any stream-2
    // redirection then discards stderr, so stderr never reaches a file.
    for (const Redirect& redirect : parsed.redirects) {
        if (redirect.stream == 2) {
            if (redirect.target == QLatin1String("&1"))
                toStdout += toStderr;
            toStderr.clear();
        }
    }
    // Every stdout redirection gets the same text, and "nul" discards it. Text written to a file
    // here is encoded in the local 8-bit encoding, while a block's output is written as UTF-8.
    for (const Redirect& redirect : parsed.redirects) {
        if (redirect.stream != 1)
            continue;
        stdoutRedirected = true;
        if (redirect.target.compare(QLatin1String("nul"), Qt::CaseInsensitive) == 0)
            continue;
        const QByteArray previous = redirect.append ? readFile(redirect.target).value_or(QByteArray()) : QByteArray();
        if (!writeAny(redirect.target, previous + toStdout.toLocal8Bit(), state.elevated))
            problems << QStringLiteral("cannot write ") + redirect.target;
    }
    // Output reaches the enclosing block only when no stdout redirection took it.
    if (captured && !stdoutRedirected)
        *captured += toStdout;
    co_return result.exitCode;
}
