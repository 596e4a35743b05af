// The Linux launcher of excluded programs fails closed: the program runs only once the tunnel helper said yes to
// moving its process outside the tunnel. A stand-in helper on a socket of the test answers as scripted.

#include "coro_test.h"

#include "platform/linux/cgroup_app_launcher.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Each row starts a fresh QLocalServer at socketPath() as the helper, or none, and checks two
// things: what launch() returns, and whether the program left its marker in m_dir.
class CgroupAppLauncherTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // The program writes this file when it runs, so its presence is the only sign that a launch
    // went ahead.
    QString marker() const { return m_dir.filePath(QStringLiteral("ran")); }
    // The socket lives inside the temporary directory, so every test has its own helper address.
    QString socketPath() const { return m_dir.filePath(QStringLiteral("helper.sock")); }

    /// A program that leaves a mark when it runs.
    QString program() {
        // The script is written only once per directory, and later calls reuse it.
        const QString path = m_dir.filePath(QStringLiteral("program"));
        QFile script(path);
        if (!script.exists()) {
            script.open(QIODevice::WriteOnly);
            // The script finds m_dir through dirname of $0, so the marker lands beside it whatever
            // the working directory is.
            script.write("#!/bin/sh\necho ran > \"$(dirname \"$0\")/ran\"\n");
            script.close();
            // Owner-only bits that include execute let the launcher run the script directly.
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        return path;
    }

    // Polls every 20 ms until the marker appears or waitMs runs out, then reports whether it
    // exists.
    bool ran(int waitMs) {
        QDeadlineTimer deadline(waitMs);
        while (!QFile::exists(marker()) && !deadline.hasExpired())
            QTest::qWait(20);
        return QFile::exists(marker());
    }

private slots:
    void startsOnlyWhatTheHelperMoved_data() {
        QTest::addColumn<bool>("helperListens");
        QTest::addColumn<QByteArray>("answer"); // empty: the connection is closed without one
        QTest::addColumn<QString>("error");     // empty: started
        QTest::newRow("helper moved it") << true << QByteArray("{\"ok\":true}") << QString();
        QTest::newRow("helper refuses")
            << true
            << QByteArray("{\"ok\":false,\"error\":\"split tunnelling of programs is not set up for this user\"}")
            << QStringLiteral("not set up for this user");
        QTest::newRow("helper answers nothing") << true << QByteArray() << QStringLiteral("gave no answer");
        // The reply opens with a valid yes object but has text after it; the expected error shows
        // the launcher treats the line as a failed move, not as a yes.
        QTest::newRow("a reply that only starts like yes")
            << true << QByteArray("{\"ok\":true,\"x\":1} trailing") << QStringLiteral("could not be kept outside");
        // Nothing listens on the socket path in this row.
        QTest::newRow("no helper") << false << QByteArray() << QStringLiteral("not set up by the tunnel helper");
    }

    void startsOnlyWhatTheHelperMoved() {
        QFETCH(bool, helperListens);
        QFETCH(QByteArray, answer);
        QFETCH(QString, error);
        // Rows share m_dir, so the previous row's marker and socket file are removed first.
        QFile::remove(marker());
        QFile::remove(socketPath());
        QLocalServer helper;
        QByteArray asked;
        if (helperListens) {
            QVERIFY(helper.listen(socketPath()));
            connect(&helper, &QLocalServer::newConnection, this, [&] {
                QLocalSocket* client = helper.nextPendingConnection();
                // Requests can arrive over several reads, so bytes pile up in asked until a
                // newline ends the request. Only then is the scripted answer sent, with its own
                // newline, and the connection closed.
                connect(client, &QLocalSocket::readyRead, client, [&, client] {
                    asked += client->readAll();
                    if (!asked.endsWith('\n'))
                        return;
                    if (!answer.isEmpty())
                        client->write(answer + '\n');
                    client->disconnectFromServer();
                });
            });
        }

        CgroupAppLauncher launcher(socketPath());
        const std::optional<QString> result = runTask(launcher.launch(program()), 10000);
        QVERIFY(result.has_value());
        if (error.isEmpty()) {
            // An empty string is the launcher's way of saying the program was started.
            QCOMPARE(*result, QString());
            QVERIFY(ran(5000));
        } else {
            QVERIFY2(result->contains(error), qPrintable(*result));
            // The short 300 ms wait is enough here, since a refused program must leave no marker
            // at all.
            QVERIFY(!ran(300));
        }
        // The request must be JSON whose command field is split_tunnel_join.
        if (helperListens)
            QCOMPARE(QJsonDocument::fromJson(asked).object().value(QStringLiteral("command")).toString(),
                     QStringLiteral("split_tunnel_join"));
    }

    void aPathThatIsNoProgramIsRefusedBeforeAnything() {
        CgroupAppLauncher launcher(socketPath());
        // No helper listens here, and the message differs from the no-helper row's, so the
        // directory is turned down without asking the helper.
        const std::optional<QString> result = runTask(launcher.launch(m_dir.path()), 5000);
        QVERIFY(result.has_value());
        QVERIFY2(result->contains(QStringLiteral("is not a program")), qPrintable(*result));
    }
};

QTEST_GUILESS_MAIN(CgroupAppLauncherTest)
#include "tst_cgroup_app_launcher.moc"
