/*
 * Tests the system-backed seams: running processes (exit code, outputs, timeouts, programs that
 * cannot start, killing detached ones), secretbox protection bound to a purpose string, and how
 * Linux data protection finds its master key. The key comes from a keyring reached through a
 * KeyVault, or from a data.key file in the profile folder. ScriptedVault plays the keyring, and a
 * ManualClock drives the waiting limits, so a slow keyring is tested without real waiting.
 */
#include "coro_test.h"
#include "log_capture.h"
#include "manual_clock.h"
#include "platform/linux/linux_data_protection.h"
#include "platform/linux/secretbox_protection.h"
#include "platform/process_runner.h"
#include "core/clock.h"
#include "core/signal_latch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A keyring with a scripted answer; with `locked` set it answers only once the test unlocks it.
class ScriptedVault : public KeyVault {
public:
    // The status and key that read() returns.
    Answer answer;
    bool locked = false;
    // While locked is set, read() waits here until the test releases the latch.
    SignalLatch unlocked;
    // The last key passed to write(); staying empty shows no new key was stored in the keyring.
    QByteArray written;
    QCoro::Task<Answer> read() override {
        if (locked)
            co_await unlocked.wait();
        co_return answer;
    }
    QCoro::Task<bool> write(QByteArray key) override {
        written = key;
        co_return true;
    }
};

// Two different keys of the right size, so whichever one decrypts shows where the key came from.
const QByteArray keyringKey(SecretboxProtection::keySize, 'k');
const QByteArray fileKey(SecretboxProtection::keySize, 'f');

// Protects "secret" for purpose "p" under the given key, and unprotect succeeds on it only with
// that same master key.
QByteArray protectedWith(const QByteArray& key) {
    SecretboxProtection protection;
    protection.setMasterKey(key);
    return protection.protect("secret", QStringLiteral("p"));
}

} // namespace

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
        // The result must come back well before the sleep ends.
        QVERIFY(elapsed.elapsed() < 550);
        // The marker still appears, so the timed-out process was left to finish.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 5000);
    }

    void aProgramThatCannotStartIsNotAnError() {
        auto clock = makeSystemClock();
        auto runner = makeSystemProcessRunner(*clock);
        // A missing program gives exit code -1 and is not a timeout.
        const auto result = runTask(runner->run(QStringLiteral("/nonexistent/tool"), {}, Millis(1000)));
        QVERIFY(result.has_value());
        QCOMPARE(result->exitCode, -1);
        QVERIFY(!result->isTimeout());
    }

    void detachedProcessesCanBeKilled() {
        auto clock = makeSystemClock();
        auto runner = makeSystemProcessRunner(*clock);
        const auto pid = runner->startDetached(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(pid.has_value());
        // The process is found under /proc, which exists only on Linux.
        QVERIFY(QFile::exists(QStringLiteral("/proc/%1").arg(*pid)));
        QVERIFY(runner->kill(*pid));
    }

    void secretboxRoundTripsAndRefusesTamperingAndOtherPurposes() {
        SecretboxProtection protection;
        protection.setMasterKey(SecretboxProtection::randomKey());
        const QByteArray secret("PrivateKey = abc");
        const QByteArray blob = protection.protect(secret, QStringLiteral("preference:bearer_token"));
        QVERIFY(!blob.contains(secret));
        // The purpose string is bound into the blob: another purpose, a flipped last byte or
        // too-short input each give nullopt.
        QCOMPARE(protection.unprotect(blob, QStringLiteral("preference:bearer_token")), std::optional(secret));
        QCOMPARE(protection.unprotect(blob, QStringLiteral("preference:selected_server")), std::nullopt);
        QByteArray tampered = blob;
        tampered[tampered.size() - 1] = static_cast<char>(tampered.at(tampered.size() - 1) ^ 1);
        QCOMPARE(protection.unprotect(tampered, QStringLiteral("preference:bearer_token")), std::nullopt);
        QCOMPARE(protection.unprotect(QByteArray("short"), QStringLiteral("preference:bearer_token")), std::nullopt);
    }

    void withoutAKeychainTheKeyLivesInAPrivateFile() {
        QTemporaryDir dir;
        // The bus address points at a missing socket, so no keyring is reachable and the key has
        // to go into the file. The variable stays set for the rest of the process.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        auto clock = makeSystemClock();
        LogCapture log;
        auto first = makeSystemDataProtection(*clock, dir.path());
        QVERIFY(runTask(first->initialize(), 20000));
        const QByteArray blob = first->protect("value", QStringLiteral("p"));
        QFile keyFile(dir.filePath(QStringLiteral("data.key")));
        QVERIFY(keyFile.exists());
        // Neither group nor others may read the key file.
        QCOMPARE(keyFile.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        QCOMPARE(log.matching(QStringLiteral("[Security]")).size(), 1);
        QVERIFY(first->keyInProfileFile());
        // A second instance reads the same file and opens the first instance's blob.
        auto second = makeSystemDataProtection(*clock, dir.path());
        QVERIFY(runTask(second->initialize(), 20000));
        QCOMPARE(second->unprotect(blob, QStringLiteral("p")), std::optional(QByteArray("value")));
    }

    // A key file exists in every row. The keyring key wins only when the keyring found one, and
    // otherwise the file key is used.
    void aKeyThatExistsAnywhereIsUsedBeforeANewOne_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<QByteArray>("used");
        const int found = int(KeyVault::Status::found), notFound = int(KeyVault::Status::notFound);
        QTest::newRow("in the keyring") << found << true << keyringKey;
        QTest::newRow("not in the keyring, in the file") << notFound << true << fileKey;
        QTest::newRow("no keyring, in the file") << int(KeyVault::Status::unavailable) << true << fileKey;
    }
    void aKeyThatExistsAnywhereIsUsedBeforeANewOne() {
        QFETCH(int, status);
        QFETCH(bool, fileExists);
        QFETCH(QByteArray, used);
        QTemporaryDir dir;
        if (fileExists) {
            QFile file(dir.filePath(QStringLiteral("data.key")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(fileKey);
        }
        ManualClock clock;
        auto vault = std::make_unique<ScriptedVault>();
        // Every row offers keyringKey, so only the status decides whether it counts.
        vault->answer = {KeyVault::Status(status), keyringKey};
        // The reference is taken before ownership moves into the protection object, so the test
        // can still inspect the vault.
        ScriptedVault& keyring = *vault;
        LinuxDataProtection protection(clock, dir.path(), std::move(vault));

        QVERIFY(runTask(protection.initialize()));

        QCOMPARE(protection.unprotect(protectedWith(used), QStringLiteral("p")), std::optional(QByteArray("secret")));
        QVERIFY(keyring.written.isEmpty());
        // keyInProfileFile() is true just when the file key was used.
        QCOMPARE(protection.keyInProfileFile(), used == fileKey);
    }

    void aSlowKeyringIsWaitedForNotReplaced_data() {
        QTest::addColumn<bool>("answers");
        QTest::newRow("unlocked after a minute's wait") << true;
        QTest::newRow("never unlocked") << false;
    }
    // The keyring stays locked, so initialize() must keep waiting past keychainLimit until
    // keychainPatience runs out.
    void aSlowKeyringIsWaitedForNotReplaced() {
        QFETCH(bool, answers);
        QTemporaryDir dir;
        ManualClock clock;
        auto vault = std::make_unique<ScriptedVault>();
        vault->answer = {KeyVault::Status::found, keyringKey};
        vault->locked = true;
        ScriptedVault& keyring = *vault;
        LinuxDataProtection protection(clock, dir.path(), std::move(vault));

        auto start = startTask(protection.initialize());
        // One second past keychainLimit, initialize() is still waiting.
        clock.advance(LinuxDataProtection::keychainLimit + Millis(1000));
        QVERIFY(!start.done());
        // The clock is now keychainLimit + 1000 + keychainPatience - keychainLimit - 2000 =
        // keychainPatience - 1000 ms.
        clock.advance(LinuxDataProtection::keychainPatience - LinuxDataProtection::keychainLimit - Millis(2000));
        QVERIFY(!start.done());
        if (answers)
            keyring.unlocked.release();
        else
            clock.advance(Millis(1000));
        QTRY_VERIFY(start.done());

        // Neither case creates a key file or writes a key to the keyring.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("data.key"))));
        QVERIFY(keyring.written.isEmpty());
        // A key exists only if the keyring answered; without one, protect() returns an empty blob.
        QCOMPARE(protection.hasKey(), answers);
        if (answers)
            QCOMPARE(protection.unprotect(protectedWith(keyringKey), QStringLiteral("p")),
                     std::optional(QByteArray("secret")));
        else
            QVERIFY(protection.protect("value", QStringLiteral("p")).isEmpty());
        keyring.unlocked.release(); // lets a read still waiting end with the test
    }
};

QTEST_GUILESS_MAIN(TestSystemSeams)
#include "tst_system_seams.moc"
