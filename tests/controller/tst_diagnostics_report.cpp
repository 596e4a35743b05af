// The diagnostics report: every section is there and no secret of the session is, in any of the forms a log
// line may carry it in. The session goes through the product's own paths against the demo service: sign-up,
// sign-in, PIN and duress PIN, two-factor setup; then careless log lines quote each secret.
#include "controller/diagnostics_saver.h"
#include "core/log.h"
#include "core/log_file.h"
#include "core/session_secrets.h"
#include "coro_test.h"
#include "view/shell_world.h"

#include <QDir>
#include <QJsonDocument>
#include <QTest>
#include <QUrl>

namespace {

// These are used both to create and to sign in the account, and then planted as secrets that the
// report must not contain.
const QString userName = QStringLiteral("marguerite42");
const QString password = QStringLiteral("password123");

// The label is written into each careless log line. The report must keep that line with only the
// value replaced by the removal mark.
struct PlantedSecret {
    QString what;
    QString value;
};

// Four forms of each secret are built: as written, standard base64, base64url without padding, and
// percent-encoded. None of them may appear in the report.
QStringList formsOf(const QString& secret) {
    const QByteArray utf8 = secret.toUtf8();
    return {secret, QString::fromLatin1(utf8.toBase64()),
            QString::fromLatin1(utf8.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)),
            QString::fromLatin1(QUrl::toPercentEncoding(secret))};
}

// True only when no group or other permission bit is set on the file. Both the saved report and
// the log file are checked with it.
bool ownerOnly(const QString& path) {
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return (QFile::permissions(path) & others) == 0;
}

} // namespace

class DiagnosticsReportTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function. It removes the installed log file and forgets every
    // registered secret, so that one test's log sink and secrets do not carry into the next.
    void cleanup() {
        LogFile::uninstall();
        SessionSecrets::forgetAll();
    }

    void theReportHasEverySectionAndNoSecret() {
        ShellWorld world;
        // The log file lives in the world's temporary folder, so logEvent lines land where the
        // report's Log section reads them.
        LogFile::install(QDir(world.folder.path()).filePath(LogFile::fileName));
        // Logged before any secret exists. The report must still show this line, proving that
        // older log lines are kept.
        logEvent("Test", QStringLiteral("A line from before the session"));

        // Sign-up answer (user record and recovery phrase) taken in as the sign-up page does.
        const QJsonObject registration = world.backend
                                             .call("POST", QStringLiteral("api/user_registration"),
                                                   {{"username", userName},
                                                    {"email", QStringLiteral("marguerite.dubois@example.org")},
                                                    {"display_name", QStringLiteral("Marguerite Dubois")},
                                                    {"password", password},
                                                    {"device_id", QStringLiteral("test-machine-id")}})
                                             .json();
        HomeController& home = world.home();
        PinController& pins = world.pins();
        // The registration answer is handed over as compact JSON text, and the recovery phrase
        // comes back from it. An absent or empty phrase fails the test.
        const std::optional<QString> phrase = world.account().adoptSignInAnswer(
            QString::fromUtf8(QJsonDocument(registration).toJson(QJsonDocument::Compact)));
        QVERIFY(phrase && !phrase->isEmpty());
        runTask(world.auth().login(userName, password));
        const QString token = world.preferences().readText(PrefKey::bearerToken);
        QVERIFY(!token.isEmpty());
        // Setting both PINs through the controller stores their local hashes, which are planted as
        // secrets further down.
        QCOMPARE(runTask(pins.pinSet(QStringLiteral("482916"))), std::optional<bool>(true));
        QCOMPARE(runTask(pins.pinSetDuress(QStringLiteral("739104"))), std::optional<bool>(true));
        const std::optional<Outcome<QJsonObject>> setup = runTask(world.twoFactor().setup2fa());
        QVERIFY(setup && setup->succeeded());
        const Outcome<QJsonObject>& twoFactor = *setup;
        // The selected server as the catalogue stores it, with its WireGuard keys.
        const QString privateKey = QStringLiteral("yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs=");
        const QString presharedKey = QStringLiteral("FpCyhws9cxwWoV4xELtfJvjJN+zQVRPISllRWgeopVE=");
        const QJsonObject server{
            {"id", 7},
            {"vpn_country", "Germany"},
            {"name", "Frankfurt"},
            {"vpn_credentials_password", "srv-Cred-Pass-9931"},
            {"wireguard_configuration",
             QStringLiteral("[Interface]\nPrivateKey = %1\nAddress = 10.8.0.2/32\n[Peer]\nPublicKey = "
                            "xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=\nPresharedKey = %2\nEndpoint = "
                            "203.0.113.5:51820\nAllowedIPs = 0.0.0.0/0\n")
                 .arg(privateKey, presharedKey)}};
        // The server is stored as compact JSON text. Its credential and WireGuard keys therefore
        // reach the settings the report reads inside one string value.
        world.preferences().write(PrefKey::selectedServer,
                                  QString::fromUtf8(QJsonDocument(server).toJson(QJsonDocument::Compact)));

        // A harmless setting. The report must show it as "auto_connect = true", proving that
        // settings without secrets are kept as they are.
        world.preferences().write(PrefKey::autoConnect, true);

        // Personal details (user name, display name, email) are treated as secrets too, alongside
        // tokens, PINs, hashes and keys.
        const QList<PlantedSecret> secrets = {
            {"access token", token},
            {"password", password},
            {"PIN", "482916"},
            {"duress PIN", "739104"},
            {"PIN hash", world.preferences().readText(PrefKey::pinHashLocal)},
            {"duress PIN hash", world.preferences().readText(PrefKey::duressPinHashLocal)},
            {"recovery phrase", *phrase},
            {"2FA secret", twoFactor.value().value("secret").toString()},
            {"2FA address", twoFactor.value().value("otpauth_url").toString()},
            {"private key", privateKey},
            {"preshared key", presharedKey},
            {"server credential", "srv-Cred-Pass-9931"},
            {"user name", userName},
            {"display name", "Marguerite Dubois"},
            {"email", "marguerite.dubois@example.org"},
        };
        for (const PlantedSecret& secret : secrets) {
            // An empty or very short value could match unrelated report text, which would make the
            // absence check below meaningless. So each value must have at least four characters.
            QVERIFY2(secret.value.size() >= 4, qPrintable(secret.what));
            // The careless lines a report must survive: each secret as it is, in base64 and URL-encoded.
            for (const QString& form : formsOf(secret.value))
                logEvent("Careless", QStringLiteral("%1 is %2 (end)").arg(secret.what, form));
        }

        ScriptedFilePicker picker;
        const QString target = world.folder.filePath(QStringLiteral("report.txt"));
        // The scripted picker hands the saver this chosen location on its first request.
        picker.answers.enqueue(SaveLocation{SaveLocation::Kind::chosen, target});
        DiagnosticsSaver saver(world.preferences(), *world.context.services->environment,
                               *world.context.services->files, picker, &home);
        // save() must finish with Result::saved for a chosen location.
        QCOMPARE(runTask(saver.save()), std::optional(DiagnosticsSaver::Result::saved));
        QVERIFY(ownerOnly(target));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString report = QString::fromUtf8(file.readAll());

        // Settings that hold a secret keep their key but show only "(set, removed)", as with
        // bearer_token.
        for (const char* section : {"## Client", "Version: ", "Platform: ", "## Engine", "State: disconnected",
                                    "## Tunnel helper", "## Settings", "auto_connect = true",
                                    "bearer_token = (set, removed)", "## Log", "A line from before the session"})
            QVERIFY2(report.contains(QString::fromUtf8(section)), section);
        for (const PlantedSecret& secret : secrets) {
            // The line itself must survive, with the secret replaced in place by "[removed]".
            // Dropping the whole line would fail here.
            QVERIFY2(report.contains(secret.what + QStringLiteral(" is [removed] (end)")), qPrintable(secret.what));
            for (const QString& form : formsOf(secret.value))
                QVERIFY2(!report.contains(form, Qt::CaseInsensitive),
                         qPrintable(QStringLiteral("%1 found as %2").arg(secret.what, form)));
        }
    }

    void aCancelledDialogWritesNothing() {
        ShellWorld world;
        ScriptedFilePicker picker;
        picker.answers.enqueue(SaveLocation{SaveLocation::Kind::cancelled, {}});
        // No home controller is passed here, so the saver is built without one.
        DiagnosticsSaver saver(world.preferences(), *world.context.services->environment,
                               *world.context.services->files, picker, nullptr);
        QCOMPARE(runTask(saver.save()), std::optional(DiagnosticsSaver::Result::cancelled));
        // A cancelled dialog leaves the folder with no .txt file.
        QCOMPARE(QDir(world.folder.path()).entryList({"*.txt"}), QStringList());
    }

    // Each line is about 47 to 49 characters. 400 of them make roughly 19 KB against a 4096-byte
    // cap, so the file must rotate several times.
    void theLogFileKeepsToItsCap() {
        QTemporaryDir folder;
        const QString path = folder.filePath(LogFile::fileName);
        for (int i = 0; i < 400; ++i)
            LogFile::append(path, QStringLiteral("line %1 ").arg(i) + QString(40, QLatin1Char('x')), 4096);
        // The current file and its ".1" predecessor may each run at most 100 bytes past the cap.
        QVERIFY(QFile(path).size() <= 4096 + 100);
        QVERIFY(QFile(path + QStringLiteral(".1")).size() <= 4096 + 100);
        QVERIFY(ownerOnly(path));
        const QStringList last = LogFile::lastLines(path, 5);
        QCOMPARE(last.size(), 5);
        QVERIFY(last.last().contains(QStringLiteral("line 399 ")));
        QVERIFY(last.first().contains(QStringLiteral("line 395 ")));
    }
};

QTEST_MAIN(DiagnosticsReportTest)
#include "tst_diagnostics_report.moc"
