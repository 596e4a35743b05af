// The user's split-tunnelling choice: what is accepted, what is stored, what is announced and what a failed write
// leaves behind.
#include "controller/split_tunnel_controller.h"
#include "core/ip_range.h"
#include "coro_test.h"
#include "fake_platform.h"
#include "platform/excluded_app_launcher.h"
#include "platform/file_system.h"
#include "storage/preference_store.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

namespace {

// The launcher records each path it launches and returns answer. With throws set, it throws before
// recording anything.
class RecordingLauncher : public ExcludedAppLauncher {
public:
    QStringList launched;
    QString answer;
    bool throws = false;
    QCoro::Task<QString> launch(QString executable) override {
        if (throws)
            throw std::runtime_error("helper gone");
        launched << executable;
        QString copy = answer; // co_return moves from what it is given
        co_return copy;
    }
};

// Offers whatever apps holds as the installed programs.
class ListedApps : public InstalledApps {
public:
    QList<InstalledApp> apps;
    QList<InstalledApp> list() const override { return apps; }
};

// Members are built in declaration order: the store needs folder and protection, and the
// controller needs the store, the file system, the launcher and the installed list, so they come
// in that order.
struct SplitWorld {
    QTemporaryDir folder;
    FakeDataProtection protection;
    PreferenceStore store{folder.filePath(QStringLiteral("prefs/preferences.json")), protection};
    std::unique_ptr<FileSystem> files = makeSystemFileSystem();
    RecordingLauncher launcher;
    ListedApps installed;
    SplitTunnelController controller{store, *files, &launcher, &installed};
    QString program;

    // Creates an executable program so that addApp accepts it.
    SplitWorld() {
        store.open();
        program = folder.filePath(QStringLiteral("bin/browser"));
        makeFile(program, true);
    }
    void makeFile(const QString& path, bool executable) {
        // Creates the parent folders first. The owner execute bit is added only when asked.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        if (executable)
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
    /// The folder the file goes into becomes a file: no write reaches the disk from now on.
    void breakTheDisk() {
        // The prefs folder is replaced by a plain file of the same name, so the preferences file
        // can no longer be written under it.
        QVERIFY(QDir(folder.filePath(QStringLiteral("prefs"))).removeRecursively());
        makeFile(folder.filePath(QStringLiteral("prefs")), false);
    }
    SplitTunnelSettings onDisk() {
        // A second store on the same file shows what reached the disk, not the controller's
        // memory.
        PreferenceStore reread(store.filePath(), protection);
        reread.open();
        return SplitTunnelSettings::read(reread);
    }
};

} // namespace

class SplitTunnelControllerTest : public QObject {
    Q_OBJECT
private slots:
    // typed, stored and refusals line up by index. An empty refusal means the entry is accepted.
    void rangesAreStoredCanonicalAndOnce_data() {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("refusals");
        // Spaces are trimmed, IPv6 is lowercased and shortened, and a bare address gains /32.
        QTest::newRow("canonical forms") << QStringList{" 192.168.1.0/24 ", "2001:0DB8::/32", "10.0.0.7"}
                                         << QStringList{"192.168.1.0/24", "2001:db8::/32", "10.0.0.7/32"}
                                         << QStringList{"", "", ""};
        QTest::newRow("the same range written another way")
            << QStringList{"10.0.0.1", "10.0.0.1/32", "fd00:0::/8", "fd00::/8"}
            << QStringList{"10.0.0.1/32", "fd00::/8"}
            << QStringList{"", "This range is already excluded.", "", "This range is already excluded."};
        // The expected texts come from IpRange::problem itself, so the controller must pass them
        // on unchanged.
        QTest::newRow("not ranges") << QStringList{"10.0.0.1/8", "300.1.1.1", "", "example.org"} << QStringList()
                                    << QStringList{IpRange::problem(u"10.0.0.1/8"), IpRange::problem(u"300.1.1.1"),
                                                   IpRange::problem(u""), IpRange::problem(u"example.org")};
    }
    void rangesAreStoredCanonicalAndOnce() {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, refusals);
        SplitWorld world;
        QSignalSpy changed(&world.controller, &SplitTunnelController::settingsChanged);
        for (qsizetype i = 0; i < typed.size(); ++i) {
            // rangeProblem must give the same text addRange returns, without saving anything.
            QCOMPARE(world.controller.rangeProblem(typed.at(i)), refusals.at(i));
            const Outcome<> outcome = world.controller.addRange(typed.at(i));
            QCOMPARE(outcome.error(), refusals.at(i));
            QVERIFY(!refusals.at(i).isEmpty() || outcome.succeeded());
        }
        QCOMPARE(world.onDisk().ranges, stored);
        // One signal per stored range and none per refusal. The second row types four entries and
        // gets two signals.
        QCOMPARE(changed.count(), stored.size());
        // Removing each stored range must leave none on disk.
        for (const QString& range : stored)
            QVERIFY(world.controller.removeRange(range).succeeded());
        QCOMPARE(world.onDisk().ranges, QStringList());
    }

    void onlyAProgramThatCanRunIsExcluded_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("refusal");
        // %1 is replaced by the world's folder. A relative path, a ".." step and an embedded line
        // feed all get the full-path refusal.
        QTest::newRow("relative") << "bin/browser"
                                  << "Choose a program by its full path.";
        QTest::newRow("not clean") << "%1/bin/../bin/browser"
                                   << "Choose a program by its full path.";
        QTest::newRow("line feed") << "%1/bin/browser\n/usr/bin/other"
                                   << "Choose a program by its full path.";
        // A file without the execute bit, a folder and a missing file all get the same refusal.
        QTest::newRow("not executable") << "%1/notes.txt"
                                        << "This file is not a program that can be run.";
        QTest::newRow("folder") << "%1/bin"
                                << "This file is not a program that can be run.";
        QTest::newRow("missing") << "%1/bin/gone"
                                 << "This file is not a program that can be run.";
        // The test adds this program first, so adding it again is refused.
        QTest::newRow("already excluded") << "%1/bin/browser"
                                          << "This program is already excluded.";
    }
    void onlyAProgramThatCanRunIsExcluded() {
        QFETCH(QString, path);
        QFETCH(QString, refusal);
        SplitWorld world;
        world.makeFile(world.folder.filePath(QStringLiteral("notes.txt")), false);
        QVERIFY(world.controller.addApp(world.program).succeeded());
        // The spy starts after the first add, so only the refused add could emit.
        QSignalSpy changed(&world.controller, &SplitTunnelController::settingsChanged);
        const QString full = path.contains(QLatin1String("%1")) ? path.arg(world.folder.path()) : path;
        QCOMPARE(world.controller.addApp(full).error(), refusal);
        // The disk still lists just the program added first.
        QCOMPARE(world.onDisk().apps, QStringList{world.program});
        QCOMPARE(changed.count(), 0);
    }

    void aFailedWriteChangesNothing() {
        SplitWorld world;
        QVERIFY(world.controller.addRange(QStringLiteral("10.0.0.0/8")).succeeded());
        // A snapshot of the saved settings before the disk breaks.
        const SplitTunnelSettings before = world.controller.settings();
        world.breakTheDisk();
        QSignalSpy changed(&world.controller, &SplitTunnelController::settingsChanged);

        // Each write fails. Only addApp's error text is pinned, and it is the generic save-failure
        // message.
        QVERIFY(!world.controller.setEnabled(true).succeeded());
        const Outcome<> added = world.controller.addApp(world.program);
        QCOMPARE(added.error(), QStringLiteral("Your change could not be saved. Please try again."));
        QVERIFY(!world.controller.removeRange(QStringLiteral("10.0.0.0/8")).succeeded());

        // What the page shows and what the tunnel is told is still what was last saved.
        QCOMPARE(world.controller.settings(), before);
        // A failed write emits nothing.
        QCOMPARE(changed.count(), 0);
    }

    void launchingStartsOnlyAnExcludedProgramWhileOn() {
        SplitWorld world;
        const QString other = world.folder.filePath(QStringLiteral("bin/other"));
        world.makeFile(other, true);
        QVERIFY(world.controller.addApp(world.program).succeeded());

        // While disabled, launching is refused before the launcher is called.
        QCOMPARE(runTask(world.controller.launchExcluded(world.program)),
                 QStringLiteral("Turn on split tunnelling first."));
        QVERIFY(world.controller.setEnabled(true).succeeded());
        QCOMPARE(runTask(world.controller.launchExcluded(other)), QStringLiteral("This program is not excluded."));
        // An empty string means success. The launcher's empty answer is passed through.
        QCOMPARE(runTask(world.controller.launchExcluded(world.program)), QString());
        world.launcher.answer = QStringLiteral("The tunnel helper is not running.");
        // A non-empty answer from the launcher comes back as the error text.
        QCOMPARE(runTask(world.controller.launchExcluded(world.program)), world.launcher.answer);
        world.launcher.throws = true;
        // An exception from the launcher becomes this fixed message.
        QCOMPARE(runTask(world.controller.launchExcluded(world.program)),
                 QStringLiteral("The program could not be started."));
        // Two records only: refused calls never reach the launcher, and the throwing call throws
        // before it records.
        QCOMPARE(world.launcher.launched, (QStringList{world.program, world.program}));
    }

    void withoutALauncherNoProgramIsOffered() {
        SplitWorld world;
        world.installed.apps = {{QStringLiteral("Browser"), world.program, {}}};
        // A second controller over the same store and files, but with no launcher.
        SplitTunnelController windows(world.store, *world.files, nullptr, &world.installed);
        QVERIFY(!windows.canExcludeApps());
        // Even with one installed program listed, nothing is offered without a launcher. Ranges
        // still work.
        QVERIFY(windows.installableApps().isEmpty());
        QCOMPARE(windows.addApp(world.program).error(), QStringLiteral("Programs cannot be excluded on this system."));
        QCOMPARE(runTask(windows.launchExcluded(world.program)),
                 QStringLiteral("Programs cannot be excluded on this system."));
        QVERIFY(windows.addRange(QStringLiteral("10.0.0.0/8")).succeeded());
    }

    void theChooserOffersWhatIsNotExcludedYet() {
        SplitWorld world;
        const QString other = world.folder.filePath(QStringLiteral("bin/other"));
        world.installed.apps = {{QStringLiteral("Browser"), world.program, QStringLiteral("browser")},
                                {QStringLiteral("Other"), other, {}}};
        // With nothing excluded yet, every installed program is offered in the listed order.
        QCOMPARE(world.controller.installableApps(), world.installed.apps);
        QVERIFY(world.controller.addApp(world.program).succeeded());
        // Once a program is excluded it drops out of the offer.
        QCOMPARE(world.controller.installableApps(), QList<InstalledApp>{world.installed.apps.at(1)});
        // A listed program gets its installed name. An unlisted one gets the last path component:
        // "/opt/tool/run-me" gives "run-me".
        QCOMPARE(world.controller.appName(world.program), QStringLiteral("Browser"));
        QCOMPARE(world.controller.appName(QStringLiteral("/opt/tool/run-me")), QStringLiteral("run-me"));
    }
};

QTEST_GUILESS_MAIN(SplitTunnelControllerTest)
#include "tst_split_tunnel_controller.moc"
