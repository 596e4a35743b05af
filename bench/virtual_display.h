#pragma once
// An Xvfb server of the bench's own, for the benchmarks that measure a program on X11.
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

/// An Xvfb server of our own, on the first free display number; stopped when this goes.
class VirtualDisplay {
public:
    /// `screen` as Xvfb takes it: width x height x depth.
    explicit VirtualDisplay(const QString& screen = QStringLiteral("1280x1024x24")) {
        for (int number = 87; number < 140 && m_name.isEmpty(); ++number) {
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            if (QFile::exists(socket) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            m_server.start(QStringLiteral("Xvfb"),
                           {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"), QStringLiteral("0"), screen,
                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!m_server.waitForStarted(3000))
                return; // not installed
            for (int wait = 0; wait < 100 && m_server.state() == QProcess::Running; ++wait) {
                if (QFile::exists(socket)) {
                    m_name = QStringLiteral(":%1").arg(number);
                    break;
                }
                QThread::msleep(50);
            }
            if (m_name.isEmpty()) {
                m_server.kill();
                m_server.waitForFinished();
            }
        }
    }
    ~VirtualDisplay() {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(3000)) {
                m_server.kill();
                m_server.waitForFinished();
            }
        }
    }

    QString name() const { return m_name; }
    qint64 pid() const { return m_server.processId(); }

private:
    QProcess m_server;
    QString m_name;
};
