// Starting at login: the XDG autostart file on Linux and the Run key value on Windows (on the simulated host).
#include "fake_platform.h"
#include "manual_clock.h"
#include "platform/common/run_key_login_item.h"
#include "platform/common/xdg_autostart.h"
#include "platform/file_system.h"
#include "simulated_windows_host.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// XDG autostart runs against the real file system in a temporary root, and the Run key runs
// against a simulated host's registry.
class LoginItemTest : public QObject {
    Q_OBJECT

private slots:
    // Rows: an absolute XDG_CONFIG_HOME is used; when it is unset, $HOME/.config is used; a
    // relative value is ignored as if unset.
    void autostartFileIsWrittenAndRemoved_data() {
        QTest::addColumn<QString>("xdgConfigHome");
        QTest::addColumn<QString>("expectedFolder");
        QTest::newRow("XDG_CONFIG_HOME") << QStringLiteral("cfg") << QStringLiteral("cfg/autostart");
        QTest::newRow("unset: ~/.config") << QString() << QStringLiteral("home/.config/autostart");
        QTest::newRow("relative: ignored")
            << QStringLiteral("relative/cfg") << QStringLiteral("home/.config/autostart");
    }
    void autostartFileIsWrittenAndRemoved() {
        QFETCH(QString, xdgConfigHome);
        QFETCH(QString, expectedFolder);
        QTemporaryDir root;
        FixedEnvironment environment;
        environment.variables.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        // The relative value is passed as it stands, while the others are made absolute under the
        // temporary root.
        if (!xdgConfigHome.isEmpty())
            environment.variables.insert(
                QStringLiteral("XDG_CONFIG_HOME"),
                xdgConfigHome.startsWith(QLatin1String("relative")) ? xdgConfigHome : root.filePath(xdgConfigHome));
        std::unique_ptr<FileSystem> files = makeSystemFileSystem();
        // The program path has a space in it, so the Exec line has to quote it.
        XdgAutostart item(environment, *files, QStringLiteral("/opt/Korvane VPN/korvanevpn"));
        const QString file = root.filePath(expectedFolder + QStringLiteral("/korvanevpn.desktop"));

        // Before setEnabled(true) there is no file, so the item reports off.
        QVERIFY(!item.isEnabled());
        QVERIFY(item.setEnabled(true));
        QCOMPARE(item.filePath(), file);
        QVERIFY(QFile::exists(file));
        QVERIFY(item.isEnabled());
        const QString entry = QString::fromUtf8(*files->readFile(file));
        // The Exec line holds the quoted program path followed by --autostart.
        QVERIFY2(entry.contains(QStringLiteral("\nExec=\"/opt/Korvane VPN/korvanevpn\" --autostart\n")),
                 qPrintable(entry));
        // The desktops' own checker accepts the entry, where it is installed.
        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        // This check runs only where the validator is installed, and is skipped silently
        // otherwise.
        if (!validator.isEmpty()) {
            QProcess check;
            check.start(validator, {file});
            QVERIFY(check.waitForFinished(10000));
            QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
        }

        QVERIFY(item.setEnabled(false));
        QVERIFY(!QFile::exists(file));
        QVERIFY(!item.isEnabled());
        QVERIFY2(item.setEnabled(false), "removing what is not there is no failure");
    }

    // With neither HOME nor XDG_CONFIG_HOME set, no autostart folder can be found, so enabling
    // fails and the item stays off.
    void autostartNeedsAHome() {
        FixedEnvironment environment;
        std::unique_ptr<FileSystem> files = makeSystemFileSystem();
        XdgAutostart item(environment, *files, QStringLiteral("/usr/bin/korvanevpn"));
        QVERIFY(!item.setEnabled(true));
        QVERIFY(!item.isEnabled());
    }

    // Expected escaping: a plain path stays bare; a space adds quotes; a percent is doubled
    // without quotes. Inside quotes, a dollar or quote gets two backslashes before it, and one
    // backslash becomes four.
    void execArgumentsAreQuoted_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << QStringLiteral("/usr/bin/korvanevpn") << QStringLiteral("/usr/bin/korvanevpn");
        QTest::newRow("space") << QStringLiteral("/opt/a b/k") << QStringLiteral("\"/opt/a b/k\"");
        QTest::newRow("percent") << QStringLiteral("/opt/100%/k") << QStringLiteral("/opt/100%%/k");
        QTest::newRow("dollar and quote")
            << QStringLiteral("/opt/$x\"y/k") << QStringLiteral("\"/opt/\\\\$x\\\\\"y/k\"");
        QTest::newRow("backslash") << QStringLiteral("/opt/a\\b/k") << QStringLiteral("\"/opt/a\\\\\\\\b/k\"");
    }
    void execArgumentsAreQuoted() {
        QFETCH(QString, argument);
        QFETCH(QString, written);
        QCOMPARE(XdgAutostart::execArgument(argument), written);
    }

    void runKeyValueIsWrittenAndRemoved() {
        ManualClock clock;
        // The simulated host keeps the user registry as a map the test reads and edits directly.
        SimulatedWindowsHost host(clock);
        RunKeyLoginItem item(host, QStringLiteral("C:\\Program Files\\KorvaneVPN\\KorvaneVPN.exe"));
        // The key is written in lower case, as the host's registry map is read with it.
        const QString key = QStringLiteral("software\\microsoft\\windows\\currentversion\\run");

        QVERIFY(!item.isEnabled());
        QVERIFY(item.setEnabled(true));
        // The value is the quoted program path followed by --autostart.
        QCOMPARE(host.userRegistry.value(key).value(QStringLiteral("korvanevpn")),
                 QStringLiteral("\"C:\\Program Files\\KorvaneVPN\\KorvaneVPN.exe\" --autostart"));
        QVERIFY(item.isEnabled());
        QVERIFY(item.setEnabled(false));
        QVERIFY(!host.userRegistry.value(key).contains(QStringLiteral("korvanevpn")));
        QVERIFY(!item.isEnabled());

        // A value left by a copy installed elsewhere is not this client's; turning the switch on replaces it.
        host.userRegistry[key].insert(QStringLiteral("korvanevpn"), QStringLiteral("\"D:\\Old\\KorvaneVPN.exe\""));
        // A value that points at another path does not count as on.
        QVERIFY(!item.isEnabled());
        QVERIFY(item.setEnabled(true));
        QVERIFY(item.isEnabled());

        // A hive that refuses writes: the switch reports the failure and shows what is there.
        host.userRegistryWritable = false;
        // Removal fails on the read-only hive, and the value stays, so the item still reports on.
        QVERIFY(!item.setEnabled(false));
        QVERIFY(item.isEnabled());
    }
};

QTEST_GUILESS_MAIN(LoginItemTest)
#include "tst_login_item.moc"
