/*
 * Exercises the real Linux implementations behind the process runner and data protection. The
 * process tests run sh through the runner and check the exit code, both output streams, the
 * timeout path, a program that fails to start, and killing a detached process. The protection
 * tests check SecretboxProtection's purpose-bound sealing and that, with no session bus, the
 * system protection keeps its key in a private file that a second instance can also use.
 */
#include "coro_test.h"
#include "log_capture.h"
#include "platform/linux/secretbox_protection.h"
#include "platform/process_runner.h"
#include "utils/clock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSystemSeams : public QObject {
    Q_OBJECT
private slots:
    void processResultsCarryExitCodeAndOutputs() {
        auto clock = makeSystemClock();
        auto runner = makeSystemProcessRunner(*clock);
        const auto result =
            runTask(runner->run(QStringLiteral("sh"), {"-c", "echo out; echo err >&2; exit 3"}, Millis(5000)));
        QVERIFY(result.has_value());
        QCOMPARE(result->exitCode, 3);
        QCOMPARE(result->stdOut, QStringLiteral("out\n"));
        QCOMPARE(result->stdErr, QStringLiteral("err\n"));
    }

    void aRunPastItsLimitIsATimeoutAndTheProcessIsLeftRunning() {
        QTemporaryDir dir;
        const QString marker = dir.filePath(QStringLiteral("finished"));
        auto clock = makeSystemClock();
        auto runner = makeSystemProcessRunner(*clock);
        QElapsedTimer elapsed;
        elapsed.start();
        const auto result =
            runTask(runner->run(QStringLiteral("sh"), {"-c", "sleep 0.6; touch \"$0\"", marker}, Millis(100)));
        QVERIFY(result.has_value());
        QVERIFY(result->isTimeout());
        QCOMPARE(result->stdOut, QString());
        // Returning well before 0.6 s shows run gives up at the limit instead of waiting, and the
        // marker appearing later shows the child was not killed.
        QVERIFY(elapsed.elapsed() < 550);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 5000);
    }

    void aProgramThatCannotStartIsNotAnError() {
        auto clock = makeSystemClock();
        auto runner = makeSystemProcessRunner(*clock);
        const auto result = runTask(runner->run(QStringLiteral("/nonexistent/tool"), {}, Millis(1000)));
        QVERIFY(result.has_value());
        // A failed start still yields a result, with exit code -1 and no timeout flag.
        QCOMPARE(result->exitCode, -1);
        QVERIFY(!result->isTimeout());
    }

    void detachedProcessesCanBeKilled() {
        auto clock = makeSystemClock();
        auto runner = makeSystemProcessRunner(*clock);
        const auto pid = runner->startDetached(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(pid.has_value());
        QVERIFY(QFile::exists(QStringLiteral("/proc/%1").arg(*pid)));
        QVERIFY(runner->kill(*pid));
    }

    void secretboxRoundTripsAndRefusesTamperingAndOtherPurposes() {
        SecretboxProtection protection;
        protection.setMasterKey(SecretboxProtection::randomKey());
        const QByteArray secret("PrivateKey = abc");
        const QByteArray blob = protection.protect(secret, QStringLiteral("preference:bearer_token"));
        QVERIFY(!blob.contains(secret));
        QCOMPARE(protection.unprotect(blob, QStringLiteral("preference:bearer_token")), std::optional(secret));
        // The same blob under another purpose string is rejected, so the purpose is bound into the
        // seal.
        QCOMPARE(protection.unprotect(blob, QStringLiteral("preference:selected_server")), std::nullopt);
        QByteArray tampered = blob;
        // Flips the lowest bit of the last byte; unprotect must fail rather than return altered
        // data.
        tampered[tampered.size() - 1] = static_cast<char>(tampered.at(tampered.size() - 1) ^ 1);
        QCOMPARE(protection.unprotect(tampered, QStringLiteral("preference:bearer_token")), std::nullopt);
        QCOMPARE(protection.unprotect(QByteArray("short"), QStringLiteral("preference:bearer_token")), std::nullopt);
    }

    void withoutAKeychainTheKeyLivesInAPrivateFile() {
        QTemporaryDir dir;
        // A bus path that does not exist leaves no keychain to reach, which forces the file
        // fallback.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        auto clock = makeSystemClock();
        LogCapture log;
        auto first = makeSystemDataProtection(*clock, dir.path());
        QVERIFY(runTask(first->initialize(), 20000));
        const QByteArray blob = first->protect("value", QStringLiteral("p"));
        QFile keyFile(dir.filePath(QStringLiteral("data.key")));
        QVERIFY(keyFile.exists());
        QCOMPARE(keyFile.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        QCOMPARE(log.matching(QStringLiteral("[Security]")).size(), 1);
        // A fresh instance over the same folder must load the same key file, or it could not open
        // the first one's blob.
        auto second = makeSystemDataProtection(*clock, dir.path());
        QVERIFY(runTask(second->initialize(), 20000));
        QCOMPARE(second->unprotect(blob, QStringLiteral("p")), std::optional(QByteArray("value")));
    }
};

QTEST_GUILESS_MAIN(TestSystemSeams)
#include "tst_system_seams.moc"
