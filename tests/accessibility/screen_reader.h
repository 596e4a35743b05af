#pragma once
// The screen reader's side of the accessibility tests: read_tree.py, started against this process, reads the
// client's accessibility tree over AT-SPI while the test keeps the event loop running, so that the client answers
// as it would to a real screen reader.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

class ScreenReader {
public:
    enum class Mode { onRequest, load };

    ~ScreenReader() { stop(); }

    /// Starts the reader and waits until it found this process on the bus; false (with why()) when it did not.
    bool start(Mode mode) {
        QStringList arguments{QStringLiteral(KORVANE_A11Y_READER), QString::number(QCoreApplication::applicationPid())};
        if (mode == Mode::load)
            arguments << QStringLiteral("--load");
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
        const QString line = nextLine(30000);
        if (line != QLatin1String("ready")) {
            m_why = line.isEmpty() ? QString::fromUtf8(m_process.readAllStandardError()) : line;
            return false;
        }
        return true;
    }

    QString why() const { return m_why; }

    /// The faults the reader finds in what shows now, one line each; a missing answer is a fault too.
    QStringList check(const QString& label, const QJsonObject& request) {
        m_process.write("check " + label.toUtf8() + ' ' + QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        QStringList faults;
        for (;;) {
            const QString line = nextLine(60000);
            if (line.isEmpty())
                return faults << label + QStringLiteral(": the reader gave no answer: ") +
                                     QString::fromUtf8(m_process.readAllStandardError());
            if (line.startsWith(QLatin1String("done ")))
                return faults;
            if (line.startsWith(QLatin1String("fault ")))
                faults << line.mid(6);
        }
    }

    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("quit\n");
        m_process.closeWriteChannel();
        // The event loop keeps running meanwhile: a reader halfway through a walk still gets its answers.
        const QDeadlineTimer deadline(10000);
        while (m_process.state() != QProcess::NotRunning && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

private:
    QString nextLine(int limitMs) {
        const QDeadlineTimer deadline(limitMs);
        while (!m_process.canReadLine() && !deadline.hasExpired()) {
            if (m_process.state() == QProcess::NotRunning && !m_process.canReadLine())
                break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        if (!m_process.canReadLine())
            return {};
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    QProcess m_process;
    QString m_why;
};
