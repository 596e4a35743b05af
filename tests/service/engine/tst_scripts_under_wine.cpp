// The generated set-up script run by Wine's cmd, in folders whose names hold every character cmd treats
// specially: nothing in a name runs as a command, and each kill switch line, echoed as the script echoes it,
// is written exactly (Wine's cmd cannot redirect a bracketed block, so the lines are echoed one by one here).
// Runs only where the Windows core tests have their Wine prefix (KORVANE_WINE64 and WINEPREFIX set by CTest).
#include "service/wireguard/elevated_script.h"
#include "service/wireguard/kill_switch_scripts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Turns a host path into the path Wine's cmd sees through its Z: drive, which maps the Unix root,
// by prefixing Z: and turning every slash into a backslash; for example /tmp/q1/R&D becomes
// Z:\tmp\q1\R&D.
QString windowsPath(const QString& linuxPath) {
    return QStringLiteral("Z:") + QString(linuxPath).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

} // namespace

class TestScriptsUnderWine : public QObject {
    Q_OBJECT
private slots:
    // Each row gives one application folder and one temporary folder. If cmd ever ran text after
    // an ampersand as a command, the first row would leave a folder named INJECTED, which the test
    // searches for afterwards.
    void hostileFolderNamesStayNames_data() {
        QTest::addColumn<QString>("appFolder");
        QTest::addColumn<QString>("tempFolder");
        QTest::newRow("a command after an ampersand") << "x&mkdir INJECTED&y"
                                                      << "Temp";
        QTest::newRow("R&D") << "R&D"
                             << "R&D Temp";
        QTest::newRow("every character cmd reads") << "a b&c^d%e%!f$g`h'i(j)"
                                                   << "J&K%TEMP%$x`y'z^!";
    }
    void hostileFolderNamesStayNames() {
        const QString wine = qEnvironmentVariable("KORVANE_WINE64");
        // The variable is empty when the build has no Wine prefix, so the row is skipped rather
        // than failed.
        if (wine.isEmpty())
            QSKIP("No Wine prefix in this build (the Windows core tests are off)");
        QFETCH(QString, appFolder);
        QFETCH(QString, tempFolder);
        QTemporaryDir root;
        // Both hostile folders are created for real, so the script has to reach them by their
        // literal names.
        QVERIFY(QDir(root.path()).mkpath(appFolder) && QDir(root.path()).mkpath(tempFolder));
        const QString base = windowsPath(root.path());
        const QString appDir = base + QLatin1Char('\\') + appFolder;
        const QString tempDir = base + QLatin1Char('\\') + tempFolder;
        const QString dataDir = base + QStringLiteral("\\data");
        // The fields are filled in declaration order. The temporary files go in the hostile
        // temporary folder, wireguard.exe goes under the hostile application folder, and the kill
        // switch scripts go under a plain data folder.
        ElevatedScriptPaths paths{tempDir + QStringLiteral("\\wg_pending.conf"),
                                  tempDir + QStringLiteral("\\wg_elevated.log"),
                                  base + QStringLiteral("\\conf"),
                                  base + QStringLiteral("\\conf\\KorvaneVPN.conf"),
                                  appDir + QStringLiteral("\\wireguard\\wireguard.exe"),
                                  dataDir,
                                  dataDir + QStringLiteral("\\ks_on.cmd"),
                                  dataDir + QStringLiteral("\\ks_on_lan.cmd"),
                                  dataDir + QStringLiteral("\\ks_off.cmd"),
                                  appDir};
        // The local network's script: the longest, with every range netsh is given.
        const QString ksOn = root.filePath(QStringLiteral("data/ks_on_lan.cmd"));
        // The second argument is true, as for ks_on_lan.cmd. These lines are the reference that
        // the echoed file is compared with at the end.
        const QStringList intended = KillSwitchScripts::onLines(paths.wireguardExe, true);
        // Each intended line gets its own appending echo, so the file grows one line at a time.
        // CRLF ends each command for cmd.
        QString echoes = QStringLiteral("@echo off\r\n");
        for (const QString& line : intended)
            echoes += QStringLiteral(">>%1 echo %2\r\n")
                          .arg(QStringLiteral("\"") + windowsPath(ksOn) + QLatin1Char('"'),
                               ElevatedScript::echoEscaped(line));
        // The generated script runs first. It has to leave its log in the hostile temporary folder
        // and must create nothing from a folder name.
        runUnderWine(wine, root.path(), QStringLiteral("wg_connect.bat"), ElevatedScript::build(paths));
        // Whatever the generated script wrote to ks_on_lan.cmd is removed, so the compared file
        // holds only the echo run's output. A file that was never written also passes.
        QVERIFY(QFile::remove(ksOn) || !QFile::exists(ksOn));
        runUnderWine(wine, root.path(), QStringLiteral("echoes.bat"), echoes);

        // The walk goes into every subfolder, including the hostile ones, and reports the full
        // path of any INJECTED entry it finds.
        QDirIterator everything(root.path(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (everything.hasNext()) {
            everything.next();
            QVERIFY2(everything.fileName() != QLatin1String("INJECTED"), qPrintable(everything.filePath()));
        }
        // The log exists only if the script opened its temporary folder by the folder's real name.
        QVERIFY(QFile::exists(root.filePath(tempFolder + QStringLiteral("/wg_elevated.log"))));
        QFile written(ksOn);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Splitting on CRLF leaves an empty string after the final line end. Removing empty
        // strings lets the list match the reference line for line.
        QStringList lines = QString::fromUtf8(written.readAll()).split(QStringLiteral("\r\n"));
        lines.removeAll(QString());
        QCOMPARE(lines, intended);
    }

private:
    // Writes the text as UTF-8 into folder and runs it with wine cmd /c, using its Z: path, from
    // that folder, waiting up to 120 seconds. cmd's exit code is not checked; the result is judged
    // by the files left behind.
    static void runUnderWine(const QString& wine, const QString& folder, const QString& name, const QString& text) {
        QFile script(folder + QLatin1Char('/') + name);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(text.toUtf8());
        script.close();
        QProcess cmd;
        cmd.setWorkingDirectory(folder);
        cmd.start(wine, {QStringLiteral("cmd"), QStringLiteral("/c"), windowsPath(script.fileName())});
        QVERIFY(cmd.waitForFinished(120000));
    }
};

QTEST_GUILESS_MAIN(TestScriptsUnderWine)
#include "tst_scripts_under_wine.moc"
