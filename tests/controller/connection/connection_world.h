#pragma once
// What the connection tests share: the real engine on the simulated Windows host, the demo service on loopback,
// a manual clock, a preference store in a temporary folder, and HomeController with a recording UI.

#include "controller/account_controller.h"
#include "controller/connection/connection_controller.h"
#include "core/detached_task.h"
#include "controller/connection/report_body.h"
#include "controller/home_controller.h"
#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "data/api/api_client.h"
#include "demo_service_fixture.h"
#include "fake_platform.h"
#include "manual_clock.h"
#include "service/engine/vpn_engine.h"
#include "service/engine/windows/windows_wireguard_engine.h"
#include "simulated_windows_host.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <functional>
#include <memory>

/// Records what the connection side asks of the screens; consent is answered from a queue (yes when empty).
class RecordingUi : public ConnectionUi {
public:
    struct ShownSnackBar {
        QString title;
        QString message;
    };
    QList<ShownSnackBar> snackBars;
    int consentQuestions = 0;
    std::deque<bool> consentAnswers;

    QCoro::Task<bool> ensureConsent() override {
        ++consentQuestions;
        if (consentAnswers.empty())
            co_return true;
        const bool answer = consentAnswers.front();
        consentAnswers.pop_front();
        co_return answer;
    }
    void showSnackBar(const QString& title, const QString& message, Millis) override {
        snackBars.append({title, message});
    }
    QStringList messages() const {
        QStringList all;
        for (const ShownSnackBar& bar : snackBars)
            all << bar.message;
        return all;
    }
};

struct ConnectionWorld {
    DemoServiceFixture backend;
    ManualClock clock;
    SimulatedWindowsHost host{clock};
    QTemporaryDir folder;
    FakeDataProtection protection;
    PreferenceStore preferences{folder.filePath(QStringLiteral("preferences.json")), protection};
    FixedDeviceInfo device;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<AccountController> account;
    std::unique_ptr<HomeController> home;
    RecordingUi ui;
    QStringList states; // every vpnState notification, in order, by its text

    explicit ConnectionWorld(demo::Seed seed = demo::Seed::builtIn()) : backend(std::move(seed)) {
        preferences.open();
        host.installWireGuard();
        WindowsWireguardEngine::install(
            std::make_unique<WindowsWireguardEngine>(EngineSeams{clock, host, host, host, host, preferences}));
        api = std::make_unique<ApiClient>(preferences, clock, backend.baseUrl());
    }
    ~ConnectionWorld() {
        home.reset();
        account.reset();
        // Requests still in flight end with the client; let their coroutines finish while the clock exists.
        api.reset();
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        WindowsWireguardEngine::install(nullptr);
    }

    /// Builds the account and connection controllers afresh, as a new start of the client would, without starting
    /// them; the old ones go first.
    void build() {
        auto freshAccount = std::make_unique<AccountController>(*api, preferences);
        home = std::make_unique<HomeController>(*api, preferences, clock, device, *freshAccount);
        account = std::move(freshAccount);
    }

    /// Builds the controller as the registry would (onInit included), subscribed to the engine's stages.
    ConnectionController& start() {
        build();
        connection().setUi(&ui);
        connection().setIpLookupUrl(backend.url(QStringLiteral("ip")));
        QObject::connect(&connection(), &ConnectionController::vpnStateChanged,
                         [this](VpnStage state) { states << QString(stageText(state)); });
        connection().subscribeToEngineStages();
        home->onInit();
        run(Millis(200));
        return connection();
    }
    ConnectionController& connection() { return home->connection(); }

    /// Lets `total` of clock time pass in small steps, serving network answers on the way.
    void run(Millis total, Millis step = Millis(50)) {
        for (Millis passed{0}; passed < total; passed += step) {
            clock.advance(step);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    /// Moves the clock until `condition` holds or `limit` of clock time passed; serves the network meanwhile.
    bool runUntil(const std::function<bool()>& condition, Millis limit = Millis(60000)) {
        for (Millis passed{0}; passed < limit; passed += Millis(50)) {
            if (condition())
                return true;
            // Network answers need real time; give the loopback service a moment each step.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            clock.advance(Millis(50));
        }
        return condition();
    }
    /// Waits in real time (clock still) for network work, e.g. a report reaching the demo service.
    bool waitReal(const std::function<bool()>& condition, int limitMs = 5000) {
        QDeadlineTimer deadline(limitMs);
        while (!condition() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return condition();
    }

    void signIn() {
        const QJsonObject data = backend
                                     .call("POST", QStringLiteral("api/user_registration"),
                                           {{"username", "alice"},
                                            {"email", "alice@example.com"},
                                            {"display_name", "alice"},
                                            {"password", "password123"},
                                            {"device_id", device.id.value_or(QString())}})
                                     .json()
                                     .value("data")
                                     .toObject();
        preferences.write(PrefKey::bearerToken, data.value("access_token").toString());
        api->updateHeader(true);
    }

    /// The demo catalogue's server with this id (number or text as the seed has it).
    Server server(qint64 id) {
        if (connection().servers().empty()) {
            bool done = false;
            auto fetch = [](ConnectionController& c, bool* flag) -> QCoro::Task<> {
                co_await c.getServers();
                *flag = true;
            };
            fetch(connection(), &done);
            waitReal([&] { return done; });
        }
        const std::optional<Server> found = connection()._findServerById(id);
        if (!found)
            qFatal("no demo server %lld", static_cast<long long>(id));
        return *found;
    }

    /// With the kill switch on, connected to server 101 and then the tunnel lost: the kill-switch hold, with the
    /// states recorded from here on.
    ConnectionController& holdByKillSwitch() {
        preferences.write(PrefKey::killSwitch, true);
        ConnectionController& held = start();
        held.saveSelectedServer(server(101));
        // The caller checks that the hold was reached.
        if (runUntil([&] { return held.vpnState() == VpnStage::Connected; })) {
            host.stopTunnelOutside();
            runUntil([&] { return held.vpnState() == VpnStage::KillSwitchActive; });
        }
        states.clear();
        return held;
    }

    void select(const Server& server) {
        preferences.write(PrefKey::selectedServer, QString::fromUtf8(server.toJson().toJsonText()));
    }

    int reportsOf(const QString& kind) {
        int count = 0;
        for (const auto& report : backend.service().connectionReports())
            count += report.kind == kind ? 1 : 0;
        return count;
    }
};
