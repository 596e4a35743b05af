// The "VPN" page with the real controller and engine on the simulated Windows host, the demo service and the
// manual clock: what it shows through connects, switches, the kill-switch hold and restarts, its panel, and its
// animations and keyboard use.
#include "controller/connection/connection_world.h"
#include "view/server_pick.h"
#include "service/engine/vpn_engine.h"
#include "service/vpn_stage.h"
#include "view/transition/animation_policy.h"
#include "view/screens/home/desktop_home_screen.h"
#include "view/screens/home/desktop_server_select_panel.h"
#include "model/traffic_text.h"
#include "view/screens/home/kill_switch_banner.h"
#include "view/screens/home/power_button.h"
#include "view/screens/home/server_card.h"
#include "view/screens/servers/server_catalogue_list.h"
#include "view/screens/servers/server_list_model.h"
#include "view/screens/servers/server_list_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QVariantAnimation>

// Reaches the engine's report of a silent server, as its poll would make it.
class EngineTestAccess {
public:
    // Lets the tests report the server silent or answering again, through the engine's single
    // instance.
    static void setServerResponding(bool responding) { VpnEngine::instance()._setServerResponding(responding); }
};

namespace {

// The page in a shown window, as the main screen holds it.
struct HomePage {
    // Shows the page in a 1000 by 720 window and runs 100 ms of the manual clock, so the page
    // takes in the controller's first state before any check.
    explicit HomePage(ConnectionWorld& world) {
        window.resize(1000, 720);
        page = new DesktopHomeScreen(world.connection(), world.clock, &window);
        page->setGeometry(window.rect());
        window.show();
        world.run(Millis(100));
    }
    // The page is made a child of this window in the constructor, so the window owns and deletes
    // it.
    QWidget window;
    DesktopHomeScreen* page = nullptr;
};

// Counts the paint events a widget gets while this lives.
struct PaintCounter : QObject {
    // The filter only counts and returns false, so every paint still reaches the widget.
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    int count = 0;
};

// Selecting a server starts the connect. The result is true once the stage reaches Connected
// within runUntil's limit.
bool connectTo(ConnectionWorld& world, qint64 id) {
    world.connection().saveSelectedServer(world.server(id));
    return world.runUntil([&] { return world.connection().vpnState() == VpnStage::Connected; });
}

// Counts every recorded request whose target starts with "api/servers", so query strings and
// longer paths count too.
int serverListRequests(ConnectionWorld& world) {
    int count = 0;
    for (const demo::RecordedRequest& request : world.backend.service().requests())
        count += request.target.startsWith(QLatin1String("api/servers")) ? 1 : 0;
    return count;
}

// Only a target of exactly "ip" counts as an address lookup.
int ipLookups(ConnectionWorld& world) {
    int count = 0;
    for (const demo::RecordedRequest& request : world.backend.service().requests())
        count += request.target == QLatin1String("ip") ? 1 : 0;
    return count;
}

// Gives -1 when the server has no row of its own, for example while its group is closed.
int rowOfServer(const ServerListModel& model, qint64 id) {
    for (int row = 0; row < model.rowCount(); ++row) {
        if (const std::optional<Server> server = model.serverAt(row); server && server->id.toInteger() == id)
            return row;
    }
    return -1;
}

// Opens the group holding `id` when it is closed, and gives the server's row.
int showServer(ServerListView& view, qint64 id) {
    // Only a server that has no row yet needs its group opened. Every header's group lists its
    // members as indexes into the model's servers; activating that header opens the group. If no
    // group holds the id, the result stays -1.
    ServerListModel& model = view.listModel();
    if (rowOfServer(model, id) < 0) {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.row(row).kind != ServerListRow::Kind::Header)
                continue;
            for (int member : model.group(model.row(row).group).members) {
                if (model.server(member).id.toInteger() == id) {
                    view.activateRow(row);
                    return rowOfServer(model, id);
                }
            }
        }
    }
    return rowOfServer(model, id);
}

} // namespace

class TestHomeScreen : public QObject {
    Q_OBJECT
private slots:
    // Each test starts with animations off; the tests that turn them on rely on this to have them
    // off again.
    void init() { Animations::setEnabled(false); }

    // Hours are not capped at 24 or at two digits, anything below a whole second is dropped, and a
    // negative time shows as zero.
    void durationText_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "00:00:00";
        QTest::newRow("under a second") << qint64(999) << "00:00:00";
        QTest::newRow("minute and second") << qint64(61000) << "00:01:01";
        QTest::newRow("36 hours") << qint64(36) * 3600 * 1000 << "36:00:00";
        QTest::newRow("100 hours") << qint64(100) * 3600 * 1000 + 59000 << "100:00:59";
        QTest::newRow("clock set back") << qint64(-5000) << "00:00:00";
    }
    void durationText() {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(TrafficText::duration(ms), text);
    }

    // A fresh start with no server chosen shows the idle texts and the idle button, and no banner.
    void firstDisplayShowsIdleAndNoServer() {
        ConnectionWorld world;
        world.start();
        HomePage home(world);
        QCOMPARE(home.page->statusText(), QStringLiteral("Disconnected"));
        QCOMPARE(home.page->subtitleText(), QStringLiteral("Tap the button to connect"));
        QCOMPARE(home.page->powerButton().look(), PowerButton::Look::Idle);
        QCOMPARE(home.page->serverCard().title(), QStringLiteral("Select a Server"));
        QCOMPARE(home.page->serverCard().subtitle(), QString());
        QCOMPARE(home.page->serverCard().pill(), QStringLiteral("Inactive"));
        QVERIFY(!home.page->banner().isVisible());
    }

    // A server that stopped answering is said so while the tunnel stays up; the time keeps counting.
    void silentServerShownAsNotResponding() {
        // Reporting the server silent changes only the status. The duration timer goes on running,
        // and answering again brings "Connected" back.
        ConnectionWorld world;
        world.start();
        HomePage home(world);
        QVERIFY(connectTo(world, 101));
        EngineTestAccess::setServerResponding(false);
        QCOMPARE(home.page->statusText(), QStringLiteral("Not responding"));
        QVERIFY(home.page->durationTimerRunning());
        EngineTestAccess::setServerResponding(true);
        QCOMPARE(home.page->statusText(), QStringLiteral("Connected"));
    }

    // The switch passes the engine through "connecting"; the page keeps showing the connection up.
    void seamlessSwitchKeepsConnectedRingsAndTime() {
        // Switching from server 101 to 102 keeps the start time, so the running time counts on
        // from the first connect.
        ConnectionWorld world;
        ConnectionController& connection = world.start();
        HomePage home(world);
        QVERIFY(connectTo(world, 101));
        QCOMPARE(home.page->statusText(), QStringLiteral("Connected"));
        QVERIFY(home.page->durationTimerRunning());
        const QDateTime started = *connection.connectionStartTime();
        world.run(Millis(10000));
        QCOMPARE(home.page->subtitleText(), QStringLiteral("00:00:10"));

        connection.saveSelectedServer(world.server(102));
        QVERIFY(connection.isSwitchingServer());
        QStringList shown;
        // The status is recorded at every step until the switch ends. After duplicates are removed
        // only "Connected" may remain.
        QVERIFY(world.runUntil([&] {
            shown << home.page->statusText();
            return !connection.isSwitchingServer();
        }));
        shown.removeDuplicates();
        QCOMPARE(shown, QStringList{"Connected"});
        QCOMPARE(home.page->powerButton().look(), PowerButton::Look::Up);
        QCOMPARE(*connection.connectionStartTime(), started);
        QVERIFY(home.page->durationTimerRunning());
        world.run(Millis(1000));
        // The subtitle must equal the time since the first start, as formatDurationSince computes
        // it.
        QCOMPARE(home.page->subtitleText(), formatDurationSince(world, started));
        QCOMPARE(home.page->serverCard().subtitle(), world.server(102).name.value_or(QString()));
    }

    // Without the kill switch the start time is dropped and the time goes back to zero. With it,
    // the hold keeps the start time but the page shows no running time.
    void disconnectEndsTheRunningTime_data() {
        QTest::addColumn<bool>("killSwitch");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("clockKept");
        QTest::newRow("kill switch off: reset") << false << "Disconnected" << false;
        QTest::newRow("kill switch on: hidden, clock kept") << true << "Kill Switch Active" << true;
    }
    void disconnectEndsTheRunningTime() {
        QFETCH(bool, killSwitch);
        QFETCH(QString, status);
        QFETCH(bool, clockKept);
        ConnectionWorld world;
        world.preferences.write(PrefKey::killSwitch, killSwitch);
        ConnectionController& connection = world.start();
        HomePage home(world);
        QVERIFY(connectTo(world, 101));
        world.run(Millis(5000));
        QCOMPARE(home.page->durationText(), QStringLiteral("00:00:05"));

        QTest::mouseClick(&home.page->powerButton(), Qt::LeftButton);
        // The test waits for the status, then runs two seconds more to catch any later change.
        QVERIFY(world.runUntil([&] { return home.page->statusText() == status; }));
        world.run(Millis(2000));
        QCOMPARE(home.page->statusText(), status);
        QCOMPARE(home.page->subtitleText(), QStringLiteral("Tap the button to connect"));
        // The start time is kept only in the kill-switch hold.
        QCOMPARE(connection.connectionStartTime().has_value(), clockKept);
        QVERIFY(!home.page->durationTimerRunning());
        QCOMPARE(home.page->banner().isVisible(), killSwitch);
        if (!clockKept)
            QCOMPARE(home.page->durationText(), QStringLiteral("00:00:00"));
    }

    // While a click cannot change anything (the system's permission prompt is open, or a connect or disconnect of
    // ours runs), the button does not offer what it would not do, and a click says what it waits for instead of
    // passing unnoticed; what runs goes on untouched.
    void aClickThatMustWaitSaysSo_data() {
        // Each row gives the stage that is under way, the button's look (an int, so it fits a test
        // column), its accessible name, and the snack bar as "title / message".
        QTest::addColumn<QString>("underWay");
        QTest::addColumn<int>("look");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("told");
        const int connecting = int(PowerButton::Look::Connecting);
        QTest::newRow("permission prompt open")
            << "authenticating" << connecting << "Connecting, please wait"
            << "Connecting / Waiting for your permission to set up the VPN. Answer the system's prompt to go on; "
               "declining it cancels the connection.";
        QTest::newRow("connect of ours") << "connecting" << connecting << "Connecting, please wait"
                                         << "Connecting / The VPN is already connecting. One moment, please.";
        QTest::newRow("disconnect of ours")
            << "disconnecting" << int(PowerButton::Look::Up) << "Disconnecting, please wait"
            << "Disconnecting / The VPN is already disconnecting. One moment, please.";
    }
    void aClickThatMustWaitSaysSo() {
        QFETCH(QString, underWay);
        QFETCH(int, look);
        QFETCH(QString, name);
        QFETCH(QString, told);
        ConnectionWorld world;
        // An elevation answer that hangs keeps the permission prompt open, so the stage stays
        // Authenticating.
        if (underWay == QLatin1String("authenticating")) {
            world.host.elevation = ElevationAnswer::Hang;
        } else if (underWay == QLatin1String("connecting")) {
            // WireGuard is missing and its download never answers: the connect stays at "connecting".
            world.host.removeWireGuard();
            world.host.hangScript(QStringLiteral("Invoke-WebRequest"));
        }
        ConnectionController& connection = world.start();
        HomePage home(world);
        PowerButton& power = home.page->powerButton();
        if (underWay == QLatin1String("disconnecting")) {
            QVERIFY(connectTo(world, 101));
            // The tunnel service is slow to stop: the page keeps the connection up until it has.
            world.host.hang(QStringLiteral("net"), {QStringLiteral("stop")});
            QTest::mouseClick(&power, Qt::LeftButton);
            QVERIFY(world.runUntil([&] { return connection.phase() == ConnectionPhase::Stopping; }));
        } else {
            connection.saveSelectedServer(world.server(101));
            // stageFromText turns the row's name into the VpnStage to wait for.
            QVERIFY(world.runUntil([&] { return connection.vpnState() == stageFromText(underWay); }));
        }
        QCOMPARE(int(power.look()), look);
        QCOMPARE(power.accessibleName(), name);

        // The stage and the prompt count are noted first. The click must change neither, and must
        // show exactly one snack bar.
        const VpnStage stage = connection.vpnState();
        const int prompts = world.host.elevationPrompts;
        world.ui.snackBars.clear();
        QTest::mouseClick(&power, Qt::LeftButton);
        world.run(Millis(500));
        QCOMPARE(world.ui.snackBars.size(), 1);
        QCOMPARE(world.ui.snackBars.first().title + " / " + world.ui.snackBars.first().message, told);
        QCOMPARE(connection.vpnState(), stage);
        QCOMPARE(world.host.elevationPrompts, prompts);

        if (underWay == QLatin1String("disconnecting")) {
            QCOMPARE(connection.phase(), ConnectionPhase::Stopping);
        } else if (underWay == QLatin1String("authenticating")) {
            // The prompt stays the user's to answer, also once the connect's own lock is released.
            world.run(ConnectionController::inFlightCheck);
            QVERIFY(!connection.connectInFlight());
            QCOMPARE(connection.vpnState(), VpnStage::Authenticating);
            QCOMPARE(power.accessibleName(), name);
            world.ui.snackBars.clear();
            QTest::mouseClick(&power, Qt::LeftButton);
            world.run(Millis(500));
            QCOMPARE(world.ui.snackBars.size(), 1);
            QCOMPARE(connection.vpnState(), VpnStage::Authenticating);
        }
    }

    // A connect clicked while a settings change still runs in the engine (here the kill switch turned off, whose
    // firewall command is slow to answer) waits its turn there; the page shows at once that it was taken.
    void aConnectQueuedBehindASettingsChangeShowsAtOnce() {
        ConnectionWorld world;
        ConnectionController& connection = world.start();
        HomePage home(world);
        QVERIFY(connectTo(world, 101)); // sets the machine up
        QTest::mouseClick(&home.page->powerButton(), Qt::LeftButton);
        QVERIFY(world.runUntil([&] {
            return connection.vpnState() == VpnStage::Disconnected && connection.phase() == ConnectionPhase::Idle;
        }));
        // The kill-switch-off script hangs, so the settings change stays under way in the engine
        // while the power button is clicked.
        world.host.hangScript(QStringLiteral("KILL_SWITCH_OFF"));
        startDetached("test", connection.setKillSwitch(false));
        world.run(Millis(200));

        QTest::mouseClick(&home.page->powerButton(), Qt::LeftButton);
        world.run(Millis(100));
        // Within 100 ms the page already shows the connect it was asked for, though the engine has
        // not yet started it.
        QCOMPARE(home.page->statusText(), QStringLiteral("Connecting..."));
        QCOMPARE(home.page->powerButton().look(), PowerButton::Look::Connecting);
        QCOMPARE(home.page->powerButton().accessibleName(), QStringLiteral("Connecting, please wait"));
        QVERIFY(world.runUntil([&] { return connection.vpnState() == VpnStage::Connected; }));
        QCOMPARE(home.page->statusText(), QStringLiteral("Connected"));
    }

    // A click while a settings change brings the tunnel up again (split tunnelling, from the Settings pages): the
    // disconnect asked for is what the page shows from then on, never the change's own way back up.
    void aDisconnectDuringASettingsReapplyShowsOnlyTheWayDown_data() {
        // Each row gives whether the kill switch is on, and the status the page must end on.
        QTest::addColumn<bool>("killSwitch");
        QTest::addColumn<QString>("status");
        QTest::newRow("kill switch off") << false << "Disconnected";
        QTest::newRow("kill switch on") << true << "Kill Switch Active";
    }
    void aDisconnectDuringASettingsReapplyShowsOnlyTheWayDown() {
        QFETCH(bool, killSwitch);
        QFETCH(QString, status);
        ConnectionWorld world;
        world.preferences.write(PrefKey::killSwitch, killSwitch);
        ConnectionController& connection = world.start();
        HomePage home(world);
        QVERIFY(connectTo(world, 101));
        // The reapply runs on its own. The click comes once the engine has left Connected for it.
        startDetached("test", connection.applySplitTunnel());
        QVERIFY(world.runUntil([] { return VpnEngine::instance().stage() != VpnStage::Connected; }));

        QTest::mouseClick(&home.page->powerButton(), Qt::LeftButton);
        QStringList shown{home.page->statusText()};
        // Adds a status only when it differs from the last one recorded, so the list shows the
        // order of changes.
        const auto note = [&] {
            if (shown.last() != home.page->statusText())
                shown << home.page->statusText();
        };
        QVERIFY(world.runUntil([&] {
            note();
            // The test waits until the controller is idle, no longer holds the connected look, and
            // shows the final status.
            return connection.phase() == ConnectionPhase::Idle && !connection.holdConnectedUi() &&
                   home.page->statusText() == status;
        }));
        // Sixty steps of 50 ms watch three more seconds for a late change.
        for (int step = 0; step < 60; ++step) {
            world.run(Millis(50));
            note();
        }
        // With the kill switch on, only the hold's status may ever show. Without it, "Connected"
        // shows first and then the final status, and the reapply's way back up never shows.
        const QStringList expected =
            killSwitch ? QStringList{status} : QStringList{QStringLiteral("Connected"), status};
        QVERIFY2(shown == expected, qPrintable(shown.join(QStringLiteral(" -> "))));
        QVERIFY(!world.host.tunnelRunning());
    }

    // A tunnel found up at start shows its running time from the stored start at once.
    void tunnelUpAtStartShowsItsRunningTime() {
        // Imitates a restart with the tunnel still up. The controller is dropped, the
        // clean-shutdown flag is removed, and the stored start is set 36 hours back (129,600,000
        // ms), so the new start shows "36:00:00" at once.
        ConnectionWorld world;
        ConnectionController& first = world.start();
        QVERIFY(connectTo(world, 101));
        Q_UNUSED(first);
        world.home.reset();
        world.preferences.remove(PrefKey::vpnCleanShutdown);
        world.preferences.write(PrefKey::vpnConnectedStartTime, world.clock.epochMs() - 36LL * 3600 * 1000);
        world.start();
        QVERIFY(world.runUntil([&] { return world.connection().vpnState() == VpnStage::Connected; }));
        HomePage home(world);
        QCOMPARE(home.page->subtitleText(), QStringLiteral("36:00:00"));
        QCOMPARE(home.page->statusText(), QStringLiteral("Connected"));
    }

    void bannerReconnectsOnlyWithAServer_data() {
        QTest::addColumn<bool>("withServer");
        QTest::newRow("server selected") << true;
        QTest::newRow("no server") << false;
    }
    // The kill switch is on and the power action is run while connected, so the tunnel goes down
    // into the hold. A new start then comes up in that hold, with or without its last server kept.
    void bannerReconnectsOnlyWithAServer() {
        QFETCH(bool, withServer);
        ConnectionWorld world;
        world.preferences.write(PrefKey::killSwitch, true);
        world.start();
        QVERIFY(connectTo(world, 101));
        startDetached("test", world.connection().onTryConnect());
        QVERIFY(world.runUntil([&] { return world.connection().vpnState() == VpnStage::KillSwitchActive; }));
        world.run(Millis(1000));
        // A new process in the hold, with or without its server.
        world.home.reset();
        world.preferences.write(PrefKey::saveLastServer, withServer);
        world.start();
        QVERIFY(world.runUntil([&] { return world.connection().vpnState() == VpnStage::KillSwitchActive; }));
        HomePage home(world);
        QVERIFY(home.page->banner().isVisible());
        QCOMPARE(home.page->serverCard().title(),
                 withServer ? world.server(101).vpnCountry.value_or(QString()) : QStringLiteral("Select a Server"));

        // With a server, a banner click connects. Without one it does nothing at all: the hold
        // stays, no connect is in flight, and no snack bar shows.
        QTest::mouseClick(&home.page->banner(), Qt::LeftButton);
        world.run(Millis(100));
        if (withServer) {
            QVERIFY(world.runUntil([&] { return world.connection().vpnState() == VpnStage::Connected; }));
        } else {
            world.run(Millis(5000));
            QCOMPARE(world.connection().vpnState(), VpnStage::KillSwitchActive);
            QVERIFY(!world.connection().connectInFlight());
            QVERIFY(world.ui.snackBars.isEmpty());
        }
    }

    // A click on the dim layer at (20, 20) closes the panel. It causes no stage changes, no
    // switch, and the selected server stays 101.
    void dimLayerClosesThePanelWithoutAChange() {
        ConnectionWorld world;
        ConnectionController& connection = world.start();
        HomePage home(world);
        QVERIFY(connectTo(world, 101));
        world.states.clear();
        QTest::mouseClick(&home.page->serverCard(), Qt::LeftButton);
        QVERIFY(home.page->isPanelOpen());
        QVERIFY(home.page->dimLayer()->isVisible());
        QTest::mouseClick(home.page->dimLayer(), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!home.page->isPanelOpen());
        QVERIFY(!home.page->dimLayer()->isVisible());
        world.run(Millis(1000));
        QCOMPARE(connection.selectedServer()->id, world.server(101).id);
        QVERIFY(world.states.isEmpty());
        QVERIFY(!connection.isSwitchingServer());
    }

    // Opening with a loaded catalogue shows it at once; with an empty one the spinner shows until the answer.
    void panelFetchesOnlyAnEmptyCatalogue() {
        // The catalogue is loaded before the page exists and the request log is cleared. Opening
        // the panel must then show rows at once and make no request, even after 100 ms of real
        // time.
        ConnectionWorld world;
        world.signIn();
        ConnectionController& connection = world.start();
        QVERIFY(world.waitReal([&] { return !connection.servers().empty(); }));
        HomePage home(world);
        world.backend.service().clearRequests();
        home.page->openPanel();
        world.run(Millis(100));
        QVERIFY(!home.page->panel()->list().isLoading());
        QVERIFY(home.page->panel()->list().model().rowCount() > 0);
        world.waitReal([] { return false; }, 100);
        QCOMPARE(serverListRequests(world), 0);
    }

    // The 300 ms delay keeps the list loading right after opening. It then fills from exactly one
    // request.
    void panelFetchesAnEmptyCatalogueBehindTheSpinner() {
        ConnectionWorld world;
        world.start();
        HomePage home(world);
        world.backend.service().setFault(QStringLiteral("api/servers"), demo::Fault::delay(300));
        home.page->openPanel();
        ServerCatalogueList& list = home.page->panel()->list();
        QVERIFY(list.isLoading());
        QVERIFY(world.waitReal([&] { return !list.isLoading(); }));
        QVERIFY(list.model().rowCount() > 0);
        QCOMPARE(serverListRequests(world), 1);
    }

    // The rows are shared with the other pick tests, and verifyPickEffect checks the expected
    // effect of each pick.
    void panelPicks_data() { addPickRows(); }
    void panelPicks() {
        QFETCH(bool, connected);
        QFETCH(qint64, pick);
        QFETCH(QString, expect);
        ConnectionWorld world;
        world.start();
        HomePage home(world);
        world.server(pick); // the catalogue is loaded
        if (connected)
            QVERIFY(connectTo(world, 101));
        world.states.clear();
        home.page->openPanel();
        DesktopServerSelectPanel* panel = home.page->panel();
        ServerListView& view = panel->list().view();
        // Opens the server's group if needed. The click then lands in the centre of the server's
        // row in the viewport.
        const int row = showServer(view, pick);
        QVERIFY(row >= 0);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(view.model()->index(row, 0)).center());
        QVERIFY(!home.page->isPanelOpen());
        verifyPickEffect(world, pick, expect);
    }

    // The search "zzz" filters out every row, and Escape closes the panel. On the next opening the
    // search is empty and the rows are back.
    void panelStartsFreshAtEachOpening() {
        ConnectionWorld world;
        world.start();
        world.server(101); // loads the catalogue
        HomePage home(world);
        home.page->openPanel();
        QLineEdit& search = home.page->panel()->search();
        QTest::keyClicks(&search, QStringLiteral("zzz"));
        QCOMPARE(home.page->panel()->list().model().rowCount(), 0);
        QTest::keyClick(home.page->panel(), Qt::Key_Escape);
        QVERIFY(!home.page->isPanelOpen());
        home.page->openPanel();
        QCOMPARE(home.page->panel()->search().text(), QString());
        QVERIFY(home.page->panel()->list().model().rowCount() > 0);
    }

    // The page redraws every second while connected; the IP line still asks only on state changes and then
    // once 30 seconds after the last lookup.
    void ipLineAsksOncePerStateChange() {
        // The first display makes one lookup. The connect adds one lookup for each state change it
        // records.
        ConnectionWorld world;
        world.backend.service().setPublicAddress(QStringLiteral("198.51.100.7"));
        world.start();
        HomePage home(world);
        QVERIFY(world.waitReal([&] { return home.page->ipText() == QLatin1String("IP: 198.51.100.7"); }));
        QCOMPARE(ipLookups(world), 1); // the first display
        world.states.clear();
        QVERIFY(connectTo(world, 101));
        // One lookup from the first display plus one per recorded state. For example, three states
        // during the connect give 4 lookups.
        const int afterConnect = 1 + static_cast<int>(world.states.size());
        QVERIFY(world.waitReal([&] { return ipLookups(world) == afterConnect; }));
        // At 29 s after the last lookup there is still none more, though the timer ticks. One more
        // second reaches the 30 s mark and brings exactly one lookup.
        world.run(Millis(29000));
        QVERIFY(home.page->durationTimerRunning());
        world.waitReal([] { return false; }, 200);
        QCOMPARE(ipLookups(world), afterConnect);
        world.run(Millis(1000));
        QVERIFY(world.waitReal([&] { return ipLookups(world) == afterConnect + 1; }));
        QCOMPARE(home.page->ipText(), QStringLiteral("IP: 198.51.100.7"));
    }

    // The rings start on connect. Moving the ripple to its end stops them, and a repaint does not
    // start them again. Hiding keeps them still and stops the timer, and showing starts both
    // again. The connecting look pulses without rings, and idle runs neither.
    void animationsRunOnlyWhileShown() {
        ConnectionWorld world;
        world.start();
        HomePage home(world);
        Animations::setEnabled(true);
        PowerButton& power = home.page->powerButton();
        QVERIFY(connectTo(world, 101));
        QVERIFY(power.ringsRunning());
        QVERIFY(!power.pulseRunning());
        // Connected all day costs nothing: the rings end by themselves and stay at rest while still connected.
        auto* ripple = power.findChild<QVariantAnimation*>(QStringLiteral("ripple"));
        QVERIFY(ripple);
        QVERIFY(ripple->totalDuration() > 0 && ripple->totalDuration() <= 10000);
        ripple->setCurrentTime(ripple->totalDuration());
        QVERIFY(!power.ringsRunning());
        power.update();
        QCoreApplication::processEvents();
        QVERIFY(!power.ringsRunning());
        home.window.hide();
        QVERIFY(!power.ringsRunning());
        world.run(Millis(2000));
        QVERIFY(!home.page->durationTimerRunning());
        home.window.show();
        QVERIFY(power.ringsRunning());
        QVERIFY(home.page->durationTimerRunning());
        power.setLook(PowerButton::Look::Connecting);
        QVERIFY(power.pulseRunning());
        QVERIFY(!power.ringsRunning());
        power.setLook(PowerButton::Look::Idle);
        QVERIFY(!power.pulseRunning() && !power.ringsRunning());
    }

    // The running time repaints only itself each second: the power button and the server card stay as drawn.
    void aTickRepaintsOnlyTheRunningTime() {
        // The counters start only after a second, so the paints from the connect are not counted.
        // In 5 seconds the time label paints at least four times, while the button and the card do
        // not paint at all.
        ConnectionWorld world;
        world.start();
        HomePage home(world);
        QVERIFY(connectTo(world, 101));
        world.run(Millis(1000));
        auto* time = home.page->findChild<QLabel*>(QStringLiteral("homeSubtitle"));
        QVERIFY(time);
        PaintCounter timePaints(*time), powerPaints(home.page->powerButton()), cardPaints(home.page->serverCard());
        world.run(Millis(5000));
        QVERIFY(timePaints.count >= 4);
        QCOMPARE(powerPaints.count, 0);
        QCOMPARE(cardPaints.count, 0);
    }

    // Nobody sees the running time in a minimised window: it stops ticking there and is right again at once on
    // restore.
    void aMinimisedWindowStopsTheRunningTime() {
        // Minimising stops the timer and leaves the text as it was. Restoring starts the timer
        // again and shows the time since the start right away.
        ConnectionWorld world;
        world.start();
        HomePage home(world);
        QVERIFY(connectTo(world, 101));
        QVERIFY(home.page->durationTimerRunning());
        const QDateTime started = *world.connection().connectionStartTime();
        home.window.showMinimized();
        QVERIFY(!home.page->durationTimerRunning());
        const QString shownBefore = home.page->subtitleText();
        world.run(Millis(5000));
        QVERIFY(!home.page->durationTimerRunning());
        QCOMPARE(home.page->subtitleText(), shownBefore);
        home.window.showNormal();
        QVERIFY(home.page->durationTimerRunning());
        QCOMPARE(home.page->subtitleText(), formatDurationSince(world, started));
    }

    // Tab reaches the power button and the server card; Enter on the power button connects; the panel's list
    // moves with the arrows and Enter picks.
    void keyboardReachesEverything() {
        // Tab goes from the page to the power button and then to the server card. Return on the
        // card opens the panel with the focus in the search.
        ConnectionWorld world;
        ConnectionController& connection = world.start();
        world.server(101);
        HomePage home(world);
        home.window.activateWindow();
        home.page->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), &home.page->powerButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), &home.page->serverCard());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(home.page->isPanelOpen());
        QCOMPARE(QApplication::focusWidget(), &home.page->panel()->search());
        ServerListView& view = home.page->panel()->list().view();
        view.setFocus();
        QCOMPARE(view.currentIndex().row(), 0);
        // Each Down must move exactly one row. The loop stops on the first row that holds a
        // server, and Return there picks that server and connects.
        for (int row = 1; !view.listModel().serverAt(view.currentIndex().row()); ++row) {
            QTest::keyClick(&view, Qt::Key_Down);
            QCOMPARE(view.currentIndex().row(), row);
        }
        const std::optional<Server> target = view.listModel().serverAt(view.currentIndex().row());
        QTest::keyClick(&view, Qt::Key_Return);
        QVERIFY(!home.page->isPanelOpen());
        QCOMPARE(connection.selectedServer()->id, target->id);
        QVERIFY(world.runUntil([&] { return connection.vpnState() == VpnStage::Connected; }));

        home.page->powerButton().setFocus();
        // Return on the power button while connected disconnects.
        QTest::keyClick(&home.page->powerButton(), Qt::Key_Return);
        QVERIFY(world.runUntil([&] { return connection.vpnState() == VpnStage::Disconnected; }));
    }

    // Enter opens a country; Down then goes to its first server, also once the opening's fade has ended (which
    // lays the rows anew).
    void downAfterOpeningACountryGoesToItsFirstServer_data() {
        QTest::addColumn<bool>("animated");
        QTest::newRow("animations off") << false;
        QTest::newRow("animations on") << true;
    }
    // The test goes down to the first header and opens it with Return. Waiting twice revealMs lets
    // the opening's fade end. The current row must stay on the header, and Down must reach that
    // group's first nested tile.
    void downAfterOpeningACountryGoesToItsFirstServer() {
        QFETCH(bool, animated);
        ConnectionWorld world;
        world.start();
        world.server(101);
        HomePage home(world);
        Animations::setEnabled(animated);
        home.page->openPanel();
        ServerListView& view = home.page->panel()->list().view();
        ServerListModel& model = view.listModel();
        view.setFocus();
        int header = -1;
        // The loop ends at the first header, because header stops being negative there.
        for (int row = 0; row < model.rowCount() && header < 0; ++row)
            header = model.row(row).kind == ServerListRow::Kind::Header ? row : -1;
        QVERIFY2(header >= 0, "the catalogue has no country of several servers");
        while (view.currentIndex().row() < header)
            QTest::keyClick(&view, Qt::Key_Down);
        QCOMPARE(view.currentIndex().row(), header);
        QTest::keyClick(&view, Qt::Key_Return);
        QVERIFY(model.isExpanded(model.row(header).group));
        QTest::qWait(ServerListModel::revealMs * 2);
        QCOMPARE(view.currentIndex().row(), header);
        QTest::keyClick(&view, Qt::Key_Down);
        QCOMPARE(view.currentIndex().row(), header + 1);
        QCOMPARE(model.row(header + 1).kind, ServerListRow::Kind::NestedTile);
        QCOMPARE(model.row(header + 1).group, model.row(header).group);
        Animations::setEnabled(false);
    }

private:
    static QString formatDurationSince(ConnectionWorld& world, const QDateTime& start);
};

// Counts whole seconds from the start to the manual clock's now and writes them as
// hours:minutes:seconds, each at least two digits, with hours not capped. For example, 3725 s
// gives "01:02:05".
QString TestHomeScreen::formatDurationSince(ConnectionWorld& world, const QDateTime& start) {
    const qint64 seconds = start.secsTo(world.clock.now());
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QTEST_MAIN(TestHomeScreen)
#include "tst_home_screen.moc"
