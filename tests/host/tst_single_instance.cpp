// The built KorvaneVPN executable, started twice for one user: the second start asks the first for its window and
// ends with exit code 0; a copy that died leaves nothing that blocks the next start.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(m_home.isValid());
        QDir(m_home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(m_home.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    void cleanup() {
        for (auto& process : m_processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        m_processes.clear();
    }

    void secondStartRaisesTheFirstAndExitsZero() {
        QProcess& first = start();
        QVERIFY2(waitForLog(first, "[Host] Main window ready"), qPrintable(m_logs[&first]));

        QProcess& second = start();
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        const QString secondLog = QString::fromUtf8(second.readAllStandardError());
        QVERIFY2(secondLog.contains("its window was brought forward"), qPrintable(secondLog));
        QVERIFY(!secondLog.contains("Main window ready")); // nothing of the client started
        QVERIFY(waitForLog(first, "[Host] A later start asked for the window: raised"));
        QCOMPARE(first.state(), QProcess::Running);
    }

    void copyThatDiedDoesNotBlockTheNextStart() {
        QProcess& first = start();
        QVERIFY(waitForLog(first, "[Host] Main window ready"));
        first.kill();
        QVERIFY(first.waitForFinished(5000));

        QProcess& next = start();
        QVERIFY2(waitForLog(next, "[Host] Main window ready"), qPrintable(m_logs[&next]));
        // Its output can be read before QProcess has taken in that it started: wait for that, not for a state.
        QVERIFY(next.waitForStarted(5000));
        QCOMPARE(next.state(), QProcess::Running);
    }

private:
    QProcess& start() {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true"));
        // No keychain in the test session: the client keeps its key in a private file at once.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        process->setProcessEnvironment(environment);
        process->setProgram(QStringLiteral(KORVANE_HOST_EXECUTABLE));
        process->start();
        QProcess& started = *process;
        m_processes.push_back(std::move(process));
        return started;
    }

    bool waitForLog(QProcess& process, const QString& line) {
        return QTest::qWaitFor(
            [&] {
                m_logs[&process] += QString::fromUtf8(process.readAllStandardError());
                return m_logs[&process].contains(line);
            },
            20000);
    }

    QTemporaryDir m_home;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    QHash<QProcess*, QString> m_logs;
};

QTEST_MAIN(SingleInstanceTest)
#include "tst_single_instance.moc"
