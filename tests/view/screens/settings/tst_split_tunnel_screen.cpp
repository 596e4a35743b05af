// The split-tunnelling page as a user meets it: opened from the settings, worked by keyboard, over the controller
// start-up registers, with a launcher and the installed apps standing in for the system's.

#include "view/account_pages_world.h"
#include "coro_test.h"

#include "controller/split_tunnel_controller.h"
#include "core/ip_range.h"
#include "platform/excluded_app_launcher.h"
#include "platform/installed_apps.h"
#include "view/screens/settings/installed_apps_dialog.h"
#include "view/screens/settings/settings_routes.h"
#include "view/screens/settings/split_tunnel_screen.h"
#include "view/widgets/dialog_service.h"
#include "view/widgets/form_field.h"
#include "view/widgets/toggle_switch.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QToolButton>

namespace {

// Records each executable it is asked to launch, in call order, and returns an empty string. The
// tests read `launched` to see which program Enter started, or to confirm that nothing started
// while the switch was off.
class RecordingLauncher : public ExcludedAppLauncher {
public:
    QStringList launched;
    QCoro::Task<QString> launch(QString executable) override {
        launched << executable;
        co_return QString();
    }
};

// Returns exactly what the test put in `apps`, so the page and the installed-apps dialog see only
// the two programs the world writes to disk.
class ListedApps : public InstalledApps {
public:
    QList<InstalledApp> apps;
    QList<InstalledApp> list() const override { return apps; }
};

// The raw pointers refer to objects owned by the context's services or registry, so they are valid
// only while the world lives. `launcher` stays null for a world built without a launcher.
struct SplitPageWorld : AccountPagesWorld {
    RecordingLauncher* launcher = nullptr;
    ListedApps* installed = nullptr;
    ScriptedFilePicker* picker = nullptr;
    QString browser;
    QString editor;

    /// `withLauncher`: the system can keep one program out of the tunnel (not Windows).
    explicit SplitPageWorld(bool withLauncher = true) {
        // Where the platform's services carry it, as start-up hands it to the page's controller.
        if (withLauncher) {
            // The pointer is taken before the move, because after it `made` is empty.
            auto made = std::make_unique<RecordingLauncher>();
            launcher = made.get();
            context.services->excludedApps = std::move(made);
        }
        // `put` hands back a reference to the base type. The cast back to ListedApps holds because
        // the object just stored is a ListedApps, and the same goes for the picker.
        installed = &static_cast<ListedApps&>(context.registry.put<InstalledApps>(std::make_unique<ListedApps>()));
        picker =
            &static_cast<ScriptedFilePicker&>(context.registry.put<FilePicker>(std::make_unique<ScriptedFilePicker>()));
        // Both programs are written before the installed list names them, so every listed path is
        // a real file.
        browser = program(QStringLiteral("browser"));
        editor = program(QStringLiteral("editor"));
        // The order Browser then Editor matters: from the first row, one Down press reaches
        // Editor, both in the dialog test and in the page's app list.
        installed->apps = {{QStringLiteral("Browser"), browser, {}}, {QStringLiteral("Editor"), editor, {}}};
    }
    // Writes a one-line shell script under `bin` in the temporary folder and adds owner-execute
    // permission. This gives the page a runnable program to accept.
    QString program(const QString& name) {
        QDir().mkpath(folder.filePath(QStringLiteral("bin")));
        const QString path = folder.filePath(QStringLiteral("bin/") + name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\n");
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }
    // Dereferences the lookup directly, so it requires the controller to be registered in the
    // world's context.
    SplitTunnelController& controller() { return *context.registry.find<SplitTunnelController>(); }
    SplitTunnelScreen* openPage() { return open<SplitTunnelScreen>(SettingsRoutes::splitTunnel()); }
    // Yields null when the page built no list with that name; the no-launcher test relies on this.
    QListWidget* list(const char* name) const { return child<QListWidget>(QLatin1String(name)); }
    // Reads the Qt::UserRole data, which holds the stored value (a path or range). The visible app
    // text is "Name — path", as the Enter test shows.
    QStringList rows(const char* name) const {
        QStringList texts;
        for (int i = 0; i < list(name)->count(); ++i)
            texts << list(name)->item(i)->data(Qt::UserRole).toString();
        return texts;
    }
    // Sends the key to whichever widget holds the focus, so each press follows the page's own
    // focus chain.
    void key(int key) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key)); }
    // Gives an empty name when nothing has focus, so a comparison fails instead of dereferencing
    // null.
    QString focusName() const {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }
};

} // namespace

class TestSplitTunnelScreen : public QObject {
    Q_OBJECT
private slots:
    // One app, one range and the switch on are preloaded so that every remove and launch button is
    // enabled and reachable. The page is reached the way a user reaches it, with Space on the
    // settings row. Ten Tab presses record ten names ending at backButton; addRangeButton is
    // absent because the range field is empty.
    void opensFromTheSettingsAndTabsInOrder() {
        SplitPageWorld world;
        QVERIFY(world.controller().addApp(world.browser).succeeded());
        QVERIFY(world.controller().addRange(QStringLiteral("10.0.0.0/8")).succeeded());
        QVERIFY(world.controller().setEnabled(true).succeeded());
        world.open<QWidget>(SettingsRoutes::mainPage({}));
        QAbstractButton* row = world.child<QAbstractButton>(QStringLiteral("splitTunnelRow"));
        QVERIFY(row);
        row->setFocus();
        world.key(Qt::Key_Space);
        QTRY_COMPARE(world.topName(), QStringLiteral("splitTunnelScreen"));

        // QTRY because the focus lands only after the page has been pushed.
        QTRY_COMPARE(world.focusName(), QStringLiteral("splitTunnelSwitch"));
        QStringList reached;
        for (int i = 0; i < 10; ++i) {
            reached << world.focusName();
            world.key(Qt::Key_Tab);
        }
        // The add button only takes the focus while the field holds a range it can add.
        QCOMPARE(reached, (QStringList{"splitTunnelSwitch", "excludedApps", "addAppButton", "chooseProgramButton",
                                       "launchExcludedButton", "removeAppButton", "rangeInput", "excludedRanges",
                                       "removeRangeButton", "backButton"}));
    }

    // One Space must flip `enabled` and emit settingsChanged exactly once; a second Space flips it
    // back off.
    void theSwitchStoresTheChoice() {
        SplitPageWorld world;
        world.openPage();
        QSignalSpy changed(&world.controller(), &SplitTunnelController::settingsChanged);
        QTRY_COMPARE(world.focusName(), QStringLiteral("splitTunnelSwitch"));
        world.key(Qt::Key_Space);
        QVERIFY(world.controller().settings().enabled);
        QCOMPARE(changed.count(), 1);
        world.key(Qt::Key_Space);
        QVERIFY(!world.controller().settings().enabled);
    }

    void aRangeIsCheckedAsTypedAndAddedWithEnter_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("listed");
        const QStringList before{QStringLiteral("192.168.0.0/16")};
        QTest::newRow("a range") << " 2001:DB8::/32" << QString() << (before + QStringList{"2001:db8::/32"});
        QTest::newRow("a host") << "10.1.2.3" << QString() << (before + QStringList{"10.1.2.3/32"});
        QTest::newRow("bits after the prefix") << "10.1.2.3/8" << IpRange::problem(u"10.1.2.3/8") << before;
        QTest::newRow("half typed") << "10.0." << IpRange::problem(u"10.0.") << before;
        QTest::newRow("already there") << "192.168.0.0/16"
                                       << "This range is already excluded." << before;
        QTest::newRow("nothing") << "" << QString() << before;
    }
    // The add button is expected enabled only for non-empty text with no error. Enter then either
    // appends the range or leaves both the list and the settings unchanged.
    void aRangeIsCheckedAsTypedAndAddedWithEnter() {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QFETCH(QStringList, listed);
        SplitPageWorld world;
        QVERIFY(world.controller().addRange(QStringLiteral("192.168.0.0/16")).succeeded());
        world.openPage();
        world.type(QStringLiteral("rangeInput"), typed);
        auto* field = world.child<FormField>(QStringLiteral("rangeField"));
        QCOMPARE(field->error(), error);
        QCOMPARE(field->edit()->accessibleDescription(), error);
        QCOMPARE(world.child<QToolButton>(QStringLiteral("addRangeButton"))->isEnabled(),
                 error.isEmpty() && !typed.isEmpty());
        world.key(Qt::Key_Return);
        QCOMPARE(world.rows("excludedRanges"), listed);
        QCOMPARE(world.controller().settings().ranges, listed);
        // Added: the field is empty again for the next one; refused: what was typed stays to be corrected.
        const bool added = listed.size() > 1;
        QCOMPARE(field->text(), added ? QString() : typed);
    }

    // Delete and Enter act on the current row of whichever list has focus, and must leave the
    // other list and the range field untouched.
    void deleteRemovesTheSelectedRowAndEnterLaunches() {
        SplitPageWorld world;
        for (const QString& range : {QStringLiteral("10.0.0.0/8"), QStringLiteral("fd00::/8")})
            QVERIFY(world.controller().addRange(range).succeeded());
        QVERIFY(world.controller().addApp(world.browser).succeeded());
        QVERIFY(world.controller().addApp(world.editor).succeeded());
        QVERIFY(world.controller().setEnabled(true).succeeded());
        world.openPage();

        world.list("excludedRanges")->setFocus();
        QCOMPARE(world.list("excludedRanges")->currentRow(), 0);
        world.key(Qt::Key_Delete);
        QCOMPARE(world.controller().settings().ranges, QStringList{"fd00::/8"});
        world.key(Qt::Key_Delete);
        QCOMPARE(world.controller().settings().ranges, QStringList());
        QVERIFY(!world.child<QToolButton>(QStringLiteral("removeRangeButton"))->isEnabled());

        // A range waits in the field: Enter on the list must not add it as well.
        world.child<FormField>(QStringLiteral("rangeField"))->setText(QStringLiteral("172.16.0.0/12"));
        // From row 0 (Browser), Down moves to Editor, the second app added.
        world.list("excludedApps")->setFocus();
        world.key(Qt::Key_Down);
        QCOMPARE(world.list("excludedApps")->currentItem()->text(), QStringLiteral("Editor — ") + world.editor);
        world.key(Qt::Key_Return);
        QTRY_COMPARE(world.launcher->launched, QStringList{world.editor});
        QCOMPARE(world.snackTitle(), QStringLiteral("Started"));
        QCOMPARE(world.controller().settings().ranges, QStringList());
        QCOMPARE(world.controller().settings().apps, (QStringList{world.browser, world.editor}));
        // Delete now removes the current app row, Editor, which leaves Browser.
        world.key(Qt::Key_Delete);
        QCOMPARE(world.controller().settings().apps, QStringList{world.browser});
    }

    // The add button goes through the installed-apps dialog, whose answer is queued beforehand as
    // the editor's path. The choose button goes through the scripted file picker.
    void appsComeFromTheInstalledListOrTheFilePicker() {
        SplitPageWorld world;
        world.openPage();
        DialogService::instance().queueAnswer(world.editor);
        world.child<QToolButton>(QStringLiteral("addAppButton"))->click();
        QTRY_COMPARE(world.rows("excludedApps"), QStringList{world.editor});
        QCOMPARE(DialogService::instance().opened(), QStringList{"installedAppsDialog"});

        // Created empty, without the script line or execute bit that program() gives, so the page
        // must refuse it with a message.
        const QString script = world.folder.filePath(QStringLiteral("notes.txt"));
        QFile(script).open(QIODevice::WriteOnly);
        world.picker->programAnswer = script;
        world.child<QToolButton>(QStringLiteral("chooseProgramButton"))->click();
        QTRY_COMPARE(world.snackMessage(), QStringLiteral("This file is not a program that can be run."));
        world.picker->programAnswer = world.browser;
        world.child<QToolButton>(QStringLiteral("chooseProgramButton"))->click();
        QTRY_COMPARE(world.rows("excludedApps"), (QStringList{world.editor, world.browser}));
        // Off: nothing is started outside the tunnel, and Enter on a row says why.
        QVERIFY(!world.child<QToolButton>(QStringLiteral("launchExcludedButton"))->isEnabled());
        // The switch was never turned on here, so the launch button is disabled and Enter on a row
        // only explains why; nothing reaches the launcher.
        world.list("excludedApps")->setFocus();
        world.key(Qt::Key_Return);
        QTRY_COMPARE(world.snackMessage(), QStringLiteral("Turn on split tunnelling first."));
        QVERIFY(world.launcher->launched.isEmpty());
    }

    // Shows the dialog through the navigator and picks by keyboard alone. Down moves from Browser
    // to Editor, and Return must finish the task with Editor's path.
    void theInstalledAppsDialogPicksByKeyboard() {
        SplitPageWorld world;
        world.show();
        auto* dialog = new InstalledAppsDialog(world.installed->apps);
        QCoro::Task<QVariant> answer = world.navigator->showDialog(dialog);
        QTRY_VERIFY(dialog->list()->isVisible());
        dialog->list()->setFocus();
        QTest::keyClick(dialog->list(), Qt::Key_Down);
        QTest::keyClick(dialog->list(), Qt::Key_Return);
        const std::optional<QVariant> chosen = runTask(std::move(answer));
        QVERIFY(chosen);
        QCOMPARE(chosen->toString(), world.editor);
    }

    // With no launcher in the services, the page builds no app list and shows a label instead.
    // Ranges must still be added with Enter.
    void withoutALauncherTheAppsSectionSaysWhy() {
        SplitPageWorld world(false);
        world.openPage();
        QVERIFY(!world.list("excludedApps"));
        QVERIFY(world.child<QLabel>(QStringLiteral("appsUnavailable"))->isVisible());
        world.type(QStringLiteral("rangeInput"), QStringLiteral("10.0.0.0/8"));
        world.key(Qt::Key_Return);
        QCOMPARE(world.controller().settings().ranges, QStringList{"10.0.0.0/8"});
    }

    // With the preference file replaced by a folder, pressing the switch must show "Not Saved".
    // Both the switch and the stored setting must then be back to off.
    void aChangeThatCannotBeSavedIsShownAndUndone() {
        SplitPageWorld world;
        world.openPage();
        // The preference file's place becomes a folder: no write reaches the disk.
        QFile::remove(world.preferences().filePath());
        // Creating "blocked" inside a path named like the file leaves a directory where the store
        // expects its file.
        QVERIFY(QDir().mkpath(world.preferences().filePath() + QStringLiteral("/blocked")));
        QTRY_COMPARE(world.focusName(), QStringLiteral("splitTunnelSwitch"));
        world.key(Qt::Key_Space);
        QCOMPARE(world.snackTitle(), QStringLiteral("Not Saved"));
        QVERIFY(!world.child<ToggleSwitch>(QStringLiteral("splitTunnelSwitch"))->isChecked());
        QVERIFY(!world.controller().settings().enabled);
    }
};

QTEST_MAIN(TestSplitTunnelScreen)
#include "tst_split_tunnel_screen.moc"
