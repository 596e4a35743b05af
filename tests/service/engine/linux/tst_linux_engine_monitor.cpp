// The Linux engine's watch over a running tunnel, against a stand-in helper on a local socket and the manual clock:
// a server that stops answering handshakes is reported as not responding while the tunnel (and with it the kill
// switch) stays in place, and reported as answering again when handshakes resume. Also the round trips of a connect
// and a switch: the kill switch wish is sent again only when the helper's reply shows it is not in force.
#include "coro_test.h"
#include "manual_clock.h"

#include "core/tunnel_helper_protocol.h"
#include "service/engine/linux/linux_wireguard_engine.h"
#include "service/vpn_stage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

namespace Protocol = TunnelHelperProtocol;
using namespace std::chrono_literals;

namespace {

const QString kConfig = QStringLiteral("[Interface]\n"
                                       "PrivateKey = eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHg=\n"
                                       "Address = 10.66.0.2/32\n"
                                       "\n"
                                       "[Peer]\n"
                                       "PublicKey = eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXl5eXk=\n"
                                       "AllowedIPs = 0.0.0.0/0\n"
                                       "Endpoint = 198.51.100.10:51820\n"
                                       "PersistentKeepalive = 25\n");

/// Answers every request with success; a status carries the handshake time the test sets.
class StandInHelper : public QObject {
public:
    explicit StandInHelper(const QString& path) {
        m_server.listen(path);
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            QLocalSocket* socket = m_server.nextPendingConnection();
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                while (socket->canReadLine())
                    answer(*socket, QJsonDocument::fromJson(socket->readLine()).object());
            });
        });
    }

    qint64 latestHandshake = 0;
    /// What the replies to "up" and "switch" say of the kill switch (armed, local network allowed), if anything.
    std::optional<std::pair<bool, bool>> reportedKillSwitch;
    /// The "on" of each "kill_switch" request, in order.
    QList<bool> killSwitchWishes;
    /// The helper could not read the handshake (an empty field).
    bool unreadable = false;
    /// The traffic counts a status reports, as the helper's texts.
    QString rxBytes = QStringLiteral("0");
    QString txBytes = QStringLiteral("0");
    QStringList commands;

private:
    void answer(QLocalSocket& socket, const QJsonObject& request) {
        const QString command = request.value(Protocol::Field::command).toString();
        commands << command;
        QJsonObject reply{{QString(Protocol::Field::ok), true}};
        if (command == Protocol::Command::killSwitch)
            killSwitchWishes << request.value(Protocol::Field::on).toBool();
        if ((command == Protocol::Command::up || command == Protocol::Command::switchPeer) && reportedKillSwitch) {
            reply.insert(Protocol::Field::armed, reportedKillSwitch->first);
            reply.insert(Protocol::Field::allowLocalNetwork, reportedKillSwitch->second);
        }
        if (command == Protocol::Command::hello)
            reply.insert(Protocol::Field::interfaceName, QStringLiteral("korvane0"));
        if (command == Protocol::Command::status) {
            reply.insert(Protocol::Field::up, true);
            reply.insert(Protocol::Field::rxBytes, rxBytes);
            reply.insert(Protocol::Field::txBytes, txBytes);
            reply.insert(Protocol::Field::latestHandshake, unreadable ? QString() : QString::number(latestHandshake));
        }
        socket.write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
    }

    QLocalServer m_server;
};

/// A stand-in helper and an engine that talks to it, the server's first handshake just made (a connect waits for it).
struct EngineWithHelper {
    QTemporaryDir dir;
    StandInHelper helper{dir.filePath(QStringLiteral("helper.sock"))};
    ManualClock clock;
    LinuxWireguardEngine engine{clock,
                                std::make_unique<TunnelHelperClient>(clock, dir.filePath(QStringLiteral("helper.sock")),
                                                                     QStringLiteral("korvane0"))};
    EngineWithHelper() { helper.latestHandshake = clock.now().toSecsSinceEpoch(); }
};

} // namespace

class TestLinuxEngineMonitor : public QObject {
    Q_OBJECT

private slots:
    void killSwitchSentOnlyWhenNotInForce_data() {
        QTest::addColumn<bool>("wish");
        QTest::addColumn<int>("reported"); // -1: the reply does not say; else whether the helper is armed
        QTest::addColumn<QList<bool>>("atConnect");
        QTest::addColumn<QList<bool>>("atSwitch");
        QTest::newRow("off, helper off") << false << 0 << QList<bool>{} << QList<bool>{};
        QTest::newRow("off, helper silent") << false << -1 << QList<bool>{false} << QList<bool>{false};
        // Armed before the tunnel is asked for, and not again.
        QTest::newRow("on, helper armed") << true << 1 << QList<bool>{true} << QList<bool>{};
        // Another member of the group armed it meanwhile: the user's wish (off) is put back.
        QTest::newRow("off, helper armed") << false << 1 << QList<bool>{false} << QList<bool>{false};
    }
    void killSwitchSentOnlyWhenNotInForce() {
        QFETCH(bool, wish);
        QFETCH(int, reported);
        QFETCH(QList<bool>, atConnect);
        QFETCH(QList<bool>, atSwitch);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("helper.sock"));
        StandInHelper helper(path);
        if (reported >= 0)
            helper.reportedKillSwitch = std::pair(reported == 1, false);
        ManualClock clock;
        LinuxWireguardEngine engine(clock,
                                    std::make_unique<TunnelHelperClient>(clock, path, QStringLiteral("korvane0")));
        helper.latestHandshake = clock.now().toSecsSinceEpoch();
        QVERIFY(runTask(engine.startVpn(VpnConfig{kConfig}, wish), 10000));
        QCOMPARE(engine.stage(), VpnStage::Connected);
        QCOMPARE(std::exchange(helper.killSwitchWishes, {}), atConnect);
        QString other = kConfig;
        other.replace(QStringLiteral("198.51.100.10"), QStringLiteral("198.51.100.20"));
        QVERIFY(runTask(engine.startVpn(VpnConfig{other}, wish), 10000));
        QCOMPARE(engine.stage(), VpnStage::Connected);
        QVERIFY(helper.commands.contains(QString(Protocol::Command::switchPeer)));
        QCOMPARE(helper.killSwitchWishes, atSwitch);
    }

    void deadServerIsNoticedAndTheTunnelStays() {
        EngineWithHelper world;
        StandInHelper& helper = world.helper;
        ManualClock& clock = world.clock;
        LinuxWireguardEngine& engine = world.engine;
        QVERIFY(runTask(engine.startVpn(VpnConfig{kConfig}, true), 10000));
        QCOMPARE(engine.stage(), VpnStage::Connected);
        QVERIFY(engine.serverResponding());
        const qsizetype killSwitchCallsAtConnect = helper.commands.count(QString(Protocol::Command::killSwitch));

        // One poll: the clock reaches the next tick and the engine has taken in the helper's answer.
        QSignalSpy published(&engine, &VpnEngine::statusPublished);
        const auto pollFor = [&](std::chrono::seconds span) {
            for (auto passed = 0s; passed < span; passed += LinuxWireguardEngine::pollPeriod) {
                const qsizetype before = published.count();
                clock.advance(LinuxWireguardEngine::pollPeriod);
                if (!QTest::qWaitFor([&] { return published.count() > before; }))
                    return false;
            }
            return true;
        };

        // A live peer renews its session every two minutes or so: ten minutes pass without a word.
        for (int minute = 0; minute < 5; ++minute) {
            helper.latestHandshake = clock.now().toSecsSinceEpoch();
            QVERIFY(pollFor(120s));
            QVERIFY(engine.serverResponding());
        }

        // The server goes silent right after a handshake: still fine past the rekey time, reported within 3 minutes.
        helper.latestHandshake = clock.now().toSecsSinceEpoch();
        QVERIFY(pollFor(165s));
        QVERIFY(engine.serverResponding());
        QSignalSpy changes(&engine, &VpnEngine::serverRespondingChanged);
        QVERIFY(pollFor(15s));
        QVERIFY(!engine.serverResponding());
        QCOMPARE(changes.count(), 1);
        // Nothing is taken down and the kill switch is not touched: the block and the tunnel stay as they were.
        QCOMPARE(engine.stage(), VpnStage::Connected);
        QVERIFY(!helper.commands.contains(QString(Protocol::Command::down)));
        QCOMPARE(helper.commands.count(QString(Protocol::Command::killSwitch)), killSwitchCallsAtConnect);

        // The server comes back: the next poll says so.
        helper.latestHandshake = clock.now().toSecsSinceEpoch();
        QVERIFY(pollFor(5s));
        QVERIFY(engine.serverResponding());

        // A handshake the helper could not read is no verdict: the server is not called silent for it.
        helper.unreadable = true;
        QVERIFY(pollFor(200s));
        QVERIFY(engine.serverResponding());
        helper.unreadable = false;

        // Taking the tunnel down forgets the silence of a server that went quiet again.
        QVERIFY(pollFor(180s));
        QVERIFY(!engine.serverResponding());
        QVERIFY(runTask(engine.stopVpn(false), 10000));
        QVERIFY(engine.serverResponding());
    }

    void trafficCountsAreTakenFromTheHelper_data() {
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<qint64>("bytesIn");
        QTest::addColumn<qint64>("bytesOut");
        QTest::newRow("counts") << "2048"
                                << "1048576" << qint64(2048) << qint64(1048576);
        QTest::newRow("no number") << "lots"
                                   << "" << qint64(0) << qint64(0);
        QTest::newRow("below zero or beyond range") << "-5"
                                                    << "99999999999999999999" << qint64(0) << qint64(0);
    }
    void trafficCountsAreTakenFromTheHelper() {
        QFETCH(QString, received);
        QFETCH(QString, sent);
        QFETCH(qint64, bytesIn);
        QFETCH(qint64, bytesOut);
        EngineWithHelper world;
        QVERIFY(runTask(world.engine.startVpn(VpnConfig{kConfig}, false), 10000));
        world.helper.rxBytes = received;
        world.helper.txBytes = sent;
        QSignalSpy published(&world.engine, &VpnEngine::statusPublished);
        world.clock.advance(LinuxWireguardEngine::pollPeriod);
        QVERIFY(QTest::qWaitFor([&] { return !published.isEmpty(); }));
        const auto status = published.last().at(0).value<VpnStatus>();
        QCOMPARE(status.bytesIn, bytesIn);
        QCOMPARE(status.bytesOut, bytesOut);
    }
};

QTEST_GUILESS_MAIN(TestLinuxEngineMonitor)
#include "tst_linux_engine_monitor.moc"
