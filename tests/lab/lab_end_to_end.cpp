// The client's connection side against real tunnels: the Linux engine and korvane-tunnel-helper in the lab's
// user namespace, the demo service with the lab's seed, and the internet namespace's IP echo. Driven through the
// controllers, as the connection tests are, on the real clock. lab_end_to_end_test.sh runs it inside the lab.
//
// Arguments after the test functions' own: none. Environment: KORVANE_LAB_DIR (the lab's seed),
// KORVANE_TUNNEL_HELPER_SOCKET (the helper this test talks to; the client learns its interface from it).

#include "controller/connection/connection_controller.h"
#include "platform/linux/cgroup_app_launcher.h"
#include "storage/split_tunnel_settings.h"
#include "controller/account_controller.h"
#include "controller/home_controller.h"
#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "data/api/api_client.h"
#include "demo_service_fixture.h"
#include "fake_platform.h"
#include "service/engine/linux/linux_wireguard_engine.h"
#include "service/engine/linux/tunnel_helper_client.h"
#include "service/engine/vpn_engine.h"
#include "core/clock.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostInfo>
#include <QJsonArray>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Address the IP echo reports while no tunnel is up; the tests expect it back after each
// disconnect.
const QString ownAddress = QStringLiteral("203.0.113.10");
// The server number becomes the last digit, so lab server 3 gives an address ending in 13.
QString exitAddress(int labServer) {
    return QStringLiteral("198.51.100.1%1").arg(labServer);
}

/// The lab seed gives catalogue entry i to lab server (i mod 3) + 1.
int labServerOfEntry(int index) {
    // Entry 4, for example, gives 4 % 3 + 1 = 2.
    return index % 3 + 1;
}

// Failure to read or parse the seed ends the whole process through qFatal, since no test can run
// without the lab's catalogue.
demo::Seed labSeed() {
    QFile file(qEnvironmentVariable("KORVANE_LAB_DIR") + QStringLiteral("/seed.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the lab's seed cannot be read; run this through lab_end_to_end_test.sh");
    QString error;
    const std::optional<demo::Seed> seed = demo::Seed::fromJson(file.readAll(), &error);
    if (!seed)
        qFatal("the lab's seed does not parse: %s", qPrintable(error));
    return *seed;
}

// Stands in for the user: consent is granted at once so connects never wait on a prompt, and each
// snack bar message is kept.
class Ui : public ConnectionUi {
public:
    QStringList messages;
    QCoro::Task<bool> ensureConsent() override { co_return true; }
    void showSnackBar(const QString&, const QString& message, Millis) override { messages << message; }
};

} // namespace

// Test slots run in declaration order and share one connection, so each test starts from the state
// the one before left: connected after the first two, disconnected after the third.
class LabEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<Clock> m_clock = makeSystemClock();
    std::unique_ptr<DemoServiceFixture> m_backend;
    QTemporaryDir m_folder;
    FakeDataProtection m_protection;
    std::unique_ptr<PreferenceStore> m_preferences;
    FixedDeviceInfo m_device;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<AccountController> m_account;
    std::unique_ptr<HomeController> m_home;
    Ui m_ui;

    // Valid only once initTestCase has built m_home.
    ConnectionController& connection() { return m_home->connection(); }

    // Events run in slices of up to 20 ms between checks, so queued signals and coroutine steps
    // progress while waiting; the condition is checked once more after the deadline, so one met
    // just at expiry still counts.
    bool waitFor(const std::function<bool()>& condition, int limitMs) {
        QDeadlineTimer deadline(limitMs);
        while (!condition() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return condition();
    }

    // Blocks up to 8 s; on timeout runTask gives an empty string, which never equals an expected
    // address.
    QString publicIp() { return runTask(connection().getIPText(), 8000); }

    /// Asks until the echo answers `expected` (the route change takes a moment to settle) or time runs out.
    QString publicIpBecomes(const QString& expected, int limitMs = 15000) {
        // Keeps the last answer so a failed comparison shows what the echo really said.
        QString seen;
        waitFor(
            [&] {
                seen = publicIp();
                return seen == expected;
            },
            limitMs);
        return seen;
    }

    // Loads the catalogue only when it is empty; an index past its end ends the process through
    // qFatal.
    Server entry(int index) {
        if (connection().servers().empty())
            runTask(connection().getServers());
        if (static_cast<int>(connection().servers().size()) <= index)
            qFatal("the lab catalogue has no entry %d", index);
        return connection().servers().at(static_cast<size_t>(index));
    }

    // The same call starts a connect when disconnected and a disconnect when connected; the empty
    // handler only lets QCoro run the task with this object as context, and its result is dropped.
    void tap() {
        QCoro::connect(connection().onTryConnect(), this, [] {});
    }

    /// The connection's state as the log and these checks spell it.
    QString stateText() { return stageText(connection().vpnState()); }

    // Also requires that no server switch is under way, so a state seen mid-switch does not count.
    bool becomes(const QString& state, int limitMs = 30000) {
        return waitFor([&] { return stateText() == state && !connection().isSwitchingServer(); }, limitMs);
    }

private slots:
    void initTestCase() {
        // Without the helper socket the lab is not up; skipping in initTestCase skips every test
        // slot.
        if (qEnvironmentVariableIsEmpty("KORVANE_TUNNEL_HELPER_SOCKET"))
            QSKIP("run through lab_end_to_end_test.sh, which brings the lab and the helper up");
        m_backend = std::make_unique<DemoServiceFixture>(labSeed());
        m_preferences =
            std::make_unique<PreferenceStore>(m_folder.filePath(QStringLiteral("preferences.json")), m_protection);
        // Opened before the engine is installed and the API client is built, since both are handed
        // this store.
        m_preferences->open();
        // With the preference store, as start-up builds it: the engine reads the local-network and split tunnelling
        // settings there.
        VpnEngine::install(std::make_unique<LinuxWireguardEngine>(
            *m_clock,
            std::make_unique<TunnelHelperClient>(*m_clock, qEnvironmentVariable("KORVANE_TUNNEL_HELPER_SOCKET")),
            m_preferences.get()));
        m_api = std::make_unique<ApiClient>(*m_preferences, *m_clock, m_backend->baseUrl());
        // Registers a fresh user on the demo service directly and takes the access token from the
        // reply's data object.
        const QJsonObject data = m_backend
                                     ->call("POST", QStringLiteral("api/user_registration"),
                                            {{"username", "labuser"},
                                             {"email", "lab@example.com"},
                                             {"display_name", "lab"},
                                             {"password", "password123"},
                                             {"device_id", m_device.id.value_or(QString())}})
                                     .json()
                                     .value("data")
                                     .toObject();
        // The token is in the store before updateHeader runs and before any controller is built on
        // the API client.
        m_preferences->write(PrefKey::bearerToken, data.value("access_token").toString());
        m_api->updateHeader(true);
        m_account = std::make_unique<AccountController>(*m_api, *m_preferences);
        m_home = std::make_unique<HomeController>(*m_api, *m_preferences, *m_clock, m_device, *m_account);
        // These calls come before onInit, so the UI, the echo URL and the stage subscription are
        // already set when the home controller starts.
        connection().setUi(&m_ui);
        connection().setIpLookupUrl(QUrl(QStringLiteral("http://198.51.100.1/ip")));
        connection().subscribeToEngineStages();
        m_home->onInit();
        // The catalogue arrives asynchronously after onInit; this waits up to 8 s for it.
        QVERIFY(waitFor([&] { return !connection().servers().empty(); }, 8000));
    }

    void cleanupTestCase() {
        // Nothing was built when initTestCase skipped.
        if (!m_home)
            return;
        if (stateText() == QLatin1String("connected"))
            tap();
        // Waits even when no tap was made, so a disconnect already under way can finish.
        becomes(QStringLiteral("disconnected"), 15000);
        // Controllers go first, then the API client they use; the engine is uninstalled last.
        m_home.reset();
        m_account.reset();
        m_api.reset();
        VpnEngine::install(nullptr);
    }

    void connectShowsTheExitAddressAndUsesTheServersResolver() {
        QCOMPARE(publicIp(), ownAddress);
        // Selecting a server is enough to connect; no tap is made.
        connection().saveSelectedServer(entry(0));
        QVERIFY2(becomes(QStringLiteral("connected")), qPrintable(stateText()));
        QCOMPARE(publicIpBecomes(exitAddress(labServerOfEntry(0))), exitAddress(labServerOfEntry(0)));

        // Each resolver names itself: the user's own answers 203.0.113.1, a server's its tunnel address.
        QProcess lookup;
        lookup.start(QStringLiteral("getent"), {QStringLiteral("ahostsv4"), QStringLiteral("whoami.lab")});
        QVERIFY(lookup.waitForFinished(10000));
        // getent prints the address first on each line, so the first space-separated field is
        // taken; for entry 0, lab server 1, the answer must be 10.66.1.1.
        const QString answer = QString::fromUtf8(lookup.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
        QCOMPARE(answer, QStringLiteral("10.66.%1.1").arg(labServerOfEntry(0)));
    }

    void aPickWhileConnectedSwitchesWithoutADisconnect() {
        QStringList states;
        // Records every state the controller passes through during the switch.
        const auto watch = connect(&connection(), &ConnectionController::vpnStateChanged, this,
                                   [&](VpnStage state) { states << QString(stageText(state)); });
        connection().saveSelectedServer(entry(1));
        QCOMPARE(publicIpBecomes(exitAddress(labServerOfEntry(1)), 30000), exitAddress(labServerOfEntry(1)));
        QVERIFY(becomes(QStringLiteral("connected")));
        // Must come before the function returns, since the handler writes to the local list by
        // reference.
        disconnect(watch);
        QVERIFY2(!states.contains(QStringLiteral("disconnected")), qPrintable(states.join(u',')));
    }

    void disconnectReturnsTheOwnAddress() {
        tap();
        QVERIFY2(becomes(QStringLiteral("disconnected")), qPrintable(stateText()));
        QCOMPARE(publicIpBecomes(ownAddress), ownAddress);
    }

    void aThreeHopChainEndsOnTheThirdHopsExit() {
        // Both preferences are written before the tap, so the tap starts a chain through entries
        // 0, 1 and 2.
        m_preferences->write(PrefKey::multiHop, true);
        m_preferences->write(PrefKey::multiHopServers, QJsonArray{entry(0).id, entry(1).id, entry(2).id});
        tap();
        // First waits for the chain to begin, so the next wait cannot pass before it has started.
        QVERIFY(waitFor([&] { return connection().multiHopActive() || connection().multiHopRunning(); }, 10000));
        QVERIFY2(waitFor([&] { return !connection().multiHopRunning(); }, 90000), "the chain did not end");
        QVERIFY(becomes(QStringLiteral("connected")));
        QCOMPARE(publicIpBecomes(exitAddress(labServerOfEntry(2))), exitAddress(labServerOfEntry(2)));
        // When the chain ends, the selected server is the third hop.
        QCOMPARE(connection().selectedServer()->id, entry(2).id);
        // Switched off before the next tap so later connects use a single server.
        m_preferences->write(PrefKey::multiHop, false);
        tap();
        QVERIFY(becomes(QStringLiteral("disconnected")));
        QCOMPARE(publicIpBecomes(ownAddress), ownAddress);
    }

    void killSwitchHoldsThroughSwitchDropAndDisconnect() {
        runTask(connection().setKillSwitch(true));
        connection().saveSelectedServer(entry(0));
        QVERIFY2(becomes(QStringLiteral("connected")), qPrintable(stateText()));
        // From the first connect on the kill switch holds; the capture is judged from this moment.
        QFile armedAt(qEnvironmentVariable("KORVANE_LAB_DIR") + QStringLiteral("/armed-at"));
        QVERIFY(armedAt.open(QIODevice::WriteOnly));
        // Seconds since the epoch with three decimals: 12345 ms would be written as 12.345.
        armedAt.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch() / 1000.0, 'f', 3));
        armedAt.close();
        connection().saveSelectedServer(entry(1));
        QCOMPARE(publicIpBecomes(exitAddress(labServerOfEntry(1)), 30000), exitAddress(labServerOfEntry(1)));

        // The server goes away for a while and comes back.
        const int server = labServerOfEntry(1);
        const QString prefix = qEnvironmentVariable("KORVANE_LAB_PREFIX");
        // Runs ip inside the server's namespace; with prefix x and server 2 this targets interface
        // xwg2 in namespace x-srv2.
        const QStringList inServer{QStringLiteral("netns"),
                                   QStringLiteral("exec"),
                                   QStringLiteral("%1-srv%2").arg(prefix).arg(server),
                                   QStringLiteral("ip"),
                                   QStringLiteral("link"),
                                   QStringLiteral("set"),
                                   QStringLiteral("%1wg%2").arg(prefix).arg(server)};
        QCOMPARE(QProcess::execute(QStringLiteral("ip"), inServer + QStringList{QStringLiteral("down")}), 0);
        // The interface stays down for 6 s before it comes back up.
        QTest::qWait(6000);
        QCOMPARE(QProcess::execute(QStringLiteral("ip"), inServer + QStringList{QStringLiteral("up")}), 0);

        tap();
        // Only leaving connected is awaited, not a full disconnect; 3 s later the kill switch must
        // still be blocking.
        QVERIFY(waitFor([&] { return stateText() != QLatin1String("connected"); }, 15000));
        QTest::qWait(3000);
        QVERIFY(runTask(VpnEngine::instance().isKillSwitchBlocking()));
    }

    // Leaves the kill switch off for the test that follows, which connects without it.
    void turnTheKillSwitchOff() {
        runTask(connection().setKillSwitch(false));
        QVERIFY(!runTask(VpnEngine::instance().isKillSwitchBlocking()));
    }

    void connectAndDisconnectWithoutTheKillSwitch() {
        connection().saveSelectedServer(entry(0));
        QVERIFY2(becomes(QStringLiteral("connected")), qPrintable(stateText()));
        tap();
        QVERIFY(becomes(QStringLiteral("disconnected")));
        QCOMPARE(publicIpBecomes(ownAddress), ownAddress);
    }

public:
    /// Connects with the kill switch on, says so on stdout and stays until killed.
    int holdTunnel() {
        // Reuses initTestCase to build everything, outside QTest.
        initTestCase();
        runTask(connection().setKillSwitch(true));
        connection().saveSelectedServer(entry(0));
        // Exit code 1 when no connection is reached within the default 30 s.
        if (!becomes(QStringLiteral("connected")))
            return 1;
        // Flushed at once so a script reading this output sees the line while the process keeps
        // running.
        std::printf("connected\n");
        std::fflush(stdout);
        // Runs the event loop until the process is killed, keeping the tunnel and kill switch up.
        return QCoreApplication::exec();
    }

    /// Split tunnelling, step by step from lines on standard input, one answer line each on stdout (for
    /// split_tunnel_test.sh): "connect", "disconnect", "exclude on|off" (the settings as the page stores them:
    /// KORVANE_LAB_SPLIT_APPS, colon-separated, and KORVANE_LAB_SPLIT_RANGES, comma-separated), "apply" (what the
    /// page calls after a change), "launch <path>" (the page's "Launch excluded"), "quit". The kill switch is on.
    int driveSplitTunnel() {
        initTestCase();
        runTask(connection().setKillSwitch(true));
        connection().saveSelectedServer(entry(0));
        CgroupAppLauncher launcher(qEnvironmentVariable("KORVANE_TUNNEL_HELPER_SOCKET"));
        // Watches file descriptor 0, standard input, for data.
        QSocketNotifier input(0, QSocketNotifier::Read);
        QByteArray pending;
        const auto answer = [](const QString& line) {
            std::printf("%s\n", qPrintable(line));
            std::fflush(stdout);
        };
        connect(&input, &QSocketNotifier::activated, this, [&] {
            char buffer[512];
            const ssize_t got = ::read(0, buffer, sizeof(buffer));
            // A read of zero or less, end of input or an error, stops the event loop with exit
            // code 0.
            if (got <= 0) {
                QCoreApplication::exit(0);
                return;
            }
            // Bytes are kept until a newline arrives: a chunk "connect\nexc" answers connect and
            // holds "exc" for the next read.
            pending.append(buffer, got);
            for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
                const QString line = QString::fromUtf8(pending.left(end)).trimmed();
                pending.remove(0, end + 1);
                answer(splitCommand(line, launcher));
            }
        });
        return QCoreApplication::exec();
    }

private:
    QString splitCommand(const QString& line, CgroupAppLauncher& launcher) {
        // The verb is the first space-separated word and the argument all the rest: "launch /bin/a
        // b" gives argument "/bin/a b".
        const QString verb = line.section(QLatin1Char(' '), 0, 0);
        const QString argument = line.section(QLatin1Char(' '), 1);
        if (verb == QLatin1String("connect")) {
            tap();
            // Answers with the state reached when connected is not seen in time.
            return becomes(QStringLiteral("connected")) ? QStringLiteral("connected") : stateText();
        }
        if (verb == QLatin1String("disconnect")) {
            tap();
            // A disconnect counts once the state leaves connected, within 15 s.
            return waitFor([&] { return stateText() != QLatin1String("connected"); }, 15000)
                       ? QStringLiteral("disconnected")
                       : stateText();
        }
        if (verb == QLatin1String("exclude")) {
            SplitTunnelSettings settings;
            // Only the exact word on enables; any other argument stores exclusion switched off.
            settings.enabled = argument == QLatin1String("on");
            // Apps are separated by colons and ranges by commas; empty items are dropped.
            settings.apps = qEnvironmentVariable("KORVANE_LAB_SPLIT_APPS").split(u':', Qt::SkipEmptyParts);
            settings.ranges = qEnvironmentVariable("KORVANE_LAB_SPLIT_RANGES").split(u',', Qt::SkipEmptyParts);
            return settings.write(*m_preferences) ? QStringLiteral("stored") : QStringLiteral("not stored");
        }
        if (verb == QLatin1String("apply")) {
            const QString error = runTask(connection().applySplitTunnel());
            // An empty error string means the apply succeeded.
            return error.isEmpty() ? QStringLiteral("applied") : QStringLiteral("error: ") + error;
        }
        if (verb == QLatin1String("launch")) {
            const QString error = runTask(launcher.launch(argument));
            return error.isEmpty() ? QStringLiteral("launched") : QStringLiteral("refused: ") + error;
        }
        if (verb == QLatin1String("quit")) {
            // The tunnel is taken down before the loop is told to stop; exit stops the loop only
            // after this handler returns, so bye is still printed.
            cleanupTestCase();
            QCoreApplication::exit(0);
            return QStringLiteral("bye");
        }
        return QStringLiteral("unknown command");
    }

    // The task's result lives beside the task, not on this stack: a task that outlives its wait writes nowhere
    // it should not.
    template <typename T> T runTask(QCoro::Task<T> task, int limitMs = 20000) {
        // On timeout the default value is returned: an empty string, or false for a bool.
        auto result = std::make_shared<std::optional<T>>();
        QCoro::connect(std::move(task), this, [result](T value) { *result = std::move(value); });
        waitFor([&] { return result->has_value(); }, limitMs);
        return result->value_or(T{});
    }
    void runTask(QCoro::Task<> task, int limitMs = 20000) {
        auto done = std::make_shared<bool>(false);
        QCoro::connect(std::move(task), this, [done] { *done = true; });
        // Returns after the limit even if the task has not finished.
        waitFor([&] { return *done; }, limitMs);
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    LabEndToEnd test;
    // An environment variable picks the mode: holding a tunnel, driving split tunnelling from
    // standard input, or otherwise the ordinary test run.
    if (qEnvironmentVariableIsSet("KORVANE_LAB_HOLD"))
        return test.holdTunnel();
    if (qEnvironmentVariableIsSet("KORVANE_LAB_SPLIT"))
        return test.driveSplitTunnel();
    return QTest::qExec(&test, argc, argv);
}

#include "lab_end_to_end.moc"
