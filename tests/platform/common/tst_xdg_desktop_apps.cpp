// The installed applications the split-tunnelling page offers: XDG desktop entries read from real folders.
#include "fake_platform.h"
#include "platform/common/xdg_desktop_apps.h"
#include "platform/file_system.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The helper creates missing parent folders and can mark the file runnable by its owner. A QVERIFY
// inside this void helper records a failed open and returns from the helper only, so the caller
// carries on.
void writeFile(const QString& path, const QByteArray& content, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// The entry holds only what an application needs to be listed: the group header, Type, Name and
// Exec.
QByteArray entry(const char* name, const char* exec) {
    return QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=" + exec + "\n";
}
} // namespace

class XdgDesktopAppsTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives entry text and the name, program and icon that parseEntry must yield. An
    // empty name means no app at all.
    void readsWhatTheMenusShow_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("icon");
        // Comment lines are skipped, only the unlocalised Name is kept, and the program is the
        // first word of Exec, without field codes or arguments.
        QTest::newRow("plain, localised name ignored, field codes dropped")
            << QByteArray("# menu entry\n[Desktop Entry]\nType=Application\nName=Firefox\nName[de]=Feuerfuchs\n"
                          "Exec=firefox %u\nIcon=firefox\n")
            << "Firefox"
            << "firefox"
            << "firefox";
        // A quoted program keeps its space. The file's escaping and the Exec quoting are undone in
        // turn, which leaves one literal quote in the path.
        QTest::newRow("quoted path with a space and an escaped quote")
            << QByteArray("[Desktop Entry]\nType=Application\nName=Viewer\n"
                          "Exec=\"/opt/Korvane Tools/view\\\\\"er\" %f\n")
            << "Viewer"
            << "/opt/Korvane Tools/view\"er" << QString();
        // The env prefix is skipped together with its NAME=value settings and its options,
        // including -u and its argument FOO.
        QTest::newRow("env with settings and options before the program")
            << entry("Paint", "env GDK_BACKEND=x11 -u FOO /usr/bin/paint %U") << "Paint"
            << "/usr/bin/paint" << QString();
        // Only the [Desktop Entry] group counts. Exec lines in action groups before or after it
        // are ignored.
        QTest::newRow("an action's Exec is not the entry's")
            << QByteArray("[Desktop Action new]\nExec=other\n[Desktop Entry]\nType=Application\nName=Mail\n"
                          "Exec=mail\n[Desktop Action compose]\nExec=compose\nName=Compose\n")
            << "Mail"
            << "mail" << QString();
        // Entries hidden with NoDisplay, types other than Application, and an Exec with nothing
        // after env's settings all give no app.
        QTest::newRow("hidden from the menus")
            << QByteArray("[Desktop Entry]\nType=Application\nName=Helper\nExec=helper\nNoDisplay=true\n") << QString()
            << QString() << QString();
        QTest::newRow("a link, not an application")
            << QByteArray("[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n") << QString() << QString()
            << QString();
        QTest::newRow("no program") << QByteArray("[Desktop Entry]\nType=Application\nName=Empty\nExec=env A=1\n")
                                    << QString() << QString() << QString();
    }
    void readsWhatTheMenusShow() {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(QString, program);
        QFETCH(QString, icon);
        // parseEntry works on the text alone, so these rows need no files on disk.
        const std::optional<InstalledApp> app = XdgDesktopApps::parseEntry(content);
        QCOMPARE(app.has_value(), !name.isEmpty());
        if (app)
            QCOMPARE(*app, (InstalledApp{name, program, icon}));
    }

    // A temporary tree with bin, data-home and share folders is built, and XDG_DATA_HOME,
    // XDG_DATA_DIRS and PATH are pointed into it.
    void listsRunnableProgramsOnceByName() {
        QTemporaryDir root;
        const QString bin = root.filePath(QStringLiteral("bin"));
        writeFile(bin + QStringLiteral("/firefox"), "#!/bin/sh\n", true);
        writeFile(bin + QStringLiteral("/notes"), "not runnable");
        writeFile(root.filePath(QStringLiteral("opt/zed/zed")), "#!/bin/sh\n", true);
        const QString home = root.filePath(QStringLiteral("data-home/applications/"));
        const QString shared = root.filePath(QStringLiteral("share/applications/"));
        // The user's own entry hides the system's of the same name.
        writeFile(home + QStringLiteral("firefox.desktop"), entry("My Firefox", "firefox --private"));
        writeFile(shared + QStringLiteral("firefox.desktop"), entry("Firefox", "firefox"));
        // This entry points at the same program as the user's entry, and it is not listed a second
        // time.
        writeFile(shared + QStringLiteral("firefox-new.desktop"), entry("Firefox New Window", "firefox --new"));
        writeFile(shared + QStringLiteral("zed.desktop"),
                  entry("zed", root.filePath(QStringLiteral("opt/zed/../zed/zed")).toUtf8()));
        // Three entries must be left out: one whose program is not runnable, one whose program is
        // on no PATH folder, and a file without the .desktop suffix.
        writeFile(shared + QStringLiteral("notes.desktop"), entry("Notes", "notes"));
        writeFile(shared + QStringLiteral("gone.desktop"), entry("Gone", "no-such-program"));
        writeFile(shared + QStringLiteral("readme.txt"), entry("Readme", "firefox"));

        FixedEnvironment environment;
        environment.variables.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data-home")));
        // Each list puts a relative entry ahead of the real folder, and the expected result is the
        // same as if it were absent.
        environment.variables.insert(QStringLiteral("XDG_DATA_DIRS"),
                                     QStringLiteral("relative/share:") + root.filePath(QStringLiteral("share")));
        environment.variables.insert(QStringLiteral("PATH"), QStringLiteral("relative/bin:") + bin);
        // The real file system is used, so runnable bits and paths are checked on disk.
        std::unique_ptr<FileSystem> files = makeSystemFileSystem();
        XdgDesktopApps apps(environment, *files);

        const QList<InstalledApp> listed = apps.list();
        // Programs are listed as full paths found on PATH, with the name from the winning entry
        // and no icon, in this order.
        QCOMPARE(listed,
                 (QList<InstalledApp>{{QStringLiteral("My Firefox"), bin + QStringLiteral("/firefox"), {}},
                                      {QStringLiteral("zed"), root.filePath(QStringLiteral("opt/zed/zed")), {}}}));
    }
};

QTEST_GUILESS_MAIN(XdgDesktopAppsTest)
#include "tst_xdg_desktop_apps.moc"
