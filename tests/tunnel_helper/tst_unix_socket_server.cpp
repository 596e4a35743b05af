// The helper's socket server on its own: a connection with requests still unanswered is paused, not dropped and
// not served out of turn, and every line it already sent is handed out, in order, once answers free its allowance.
#include "unix_socket_server.h"

#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

class UnixSocketServerTest : public QObject {
    Q_OBJECT

private slots:
    void linesBehindUnansweredRequestsAreServedInOrder() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("helper.sock"));
        UnixSocketServer server(path, std::nullopt, QStringLiteral("nobody"));
        QVERIFY(server.listen().isEmpty());
        QList<quint64> held;
        QList<int> numbers;
        connect(&server, &UnixSocketServer::requestReceived, this, [&](quint64 id, const QByteArray& line) {
            if (line == "hold") {
                held << id;
                return;
            }
            // Answered at once, as the helper answers a line it refuses.
            numbers << line.toInt();
            server.reply(id, line);
        });

        QLocalSocket client;
        client.connectToServer(path);
        QVERIFY(client.waitForConnected(3000));
        constexpr int kLines = 100;
        QByteArray burst("hold\nhold\nhold\nhold\n");
        for (int i = 0; i < kLines; ++i)
            burst += QByteArray::number(i) + '\n';
        client.write(burst);
        QTRY_COMPARE(held.size(), 4);
        QTest::qWait(100);
        QVERIFY(numbers.isEmpty()); // paused behind the four

        for (const quint64 id : std::as_const(held))
            server.reply(id, "held");
        QByteArray answers;
        QTRY_VERIFY_WITH_TIMEOUT((answers += client.readAll()).count('\n') == kLines + 4, 20000);
        QCOMPARE(numbers.size(), kLines);
        for (int i = 0; i < kLines; ++i)
            QCOMPARE(numbers[i], i);
        QCOMPARE(client.state(), QLocalSocket::ConnectedState);
    }
};

QTEST_GUILESS_MAIN(UnixSocketServerTest)
#include "tst_unix_socket_server.moc"
