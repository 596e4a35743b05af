/*
 * Tests the JSON preference store: defaults for absent keys, typed reads, data protection of
 * secret keys, and how the file is replaced, moved aside or left alone. Each test opens a store on
 * prefs.json in a temporary directory, often writes through one store and reopens with another to
 * check what reached the disk. The durability tests run this same binary again as a child process,
 * chosen in main by an environment variable. The child writes round after round until the parent
 * kills it with SIGKILL, and the parent then checks that every round the child reported is on
 * disk.
 */
#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "fake_platform.h"
#include "log_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <climits>
#include <csignal>
#include <sys/stat.h>

namespace {
// The first variable holds the file path and switches the binary into child mode. When the second
// is present, the child uses writeAll instead of separate writes.
constexpr auto childModeVariable = "KORVANE_PREF_CHILD_FILE";
constexpr auto childBatchVariable = "KORVANE_PREF_CHILD_BATCH";

using Batch = QList<std::pair<QString, QJsonValue>>;

// Child mode of the durability tests: write values, one by one or as batches, and report each round as it returns.
int runWritingChild(const QString& file, bool batched) {
    FakeDataProtection protection;
    PreferenceStore store(file, protection);
    store.open();
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 2;
    // There is no exit: the child writes until the parent kills it.
    for (int i = 0;; ++i) {
        const QString key = QStringLiteral("key_%1").arg(i);
        const QString token = QStringLiteral("token-%1").arg(i);
        if (batched) {
            // The batch pairs each round's key with that round's token, so a reader can tell
            // whether both reached the disk together.
            store.writeAll({{key, i}, {QString(PrefKey::bearerToken), token}});
        } else {
            store.write(key, i);
            store.write(PrefKey::bearerToken, token);
        }
        // A round is reported only after its writes have returned. The parent then treats every
        // reported round as one that must survive.
        out.write(QByteArray::number(i) + '\n');
        // Flushing makes each report visible to the parent's waitForReadyRead at once, rather than
        // when a buffer fills.
        out.flush();
    }
}

// Starts the writing child on `file`, lets it report at least 40 rounds, kills it; the last round it reported.
int killWritingChild(const QString& file, bool batched) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childModeVariable), file);
    if (batched)
        environment.insert(QString::fromLatin1(childBatchVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForStarted())
        return -1;
    int lastReported = -1;
    // Each wait lasts up to 10 s. A stalled child ends the loop below 40, which the callers'
    // checks then catch. The inner loop drains all complete lines and keeps the newest number.
    while (lastReported < 40 && child.waitForReadyRead(10000)) {
        while (child.canReadLine())
            lastReported = child.readLine().trimmed().toInt();
    }
    // Killed at some point inside a later round, not always just after a report.
    QThread::usleep(QRandomGenerator::global()->bounded(30000));
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    // Reaps the killed child before its file is opened by the parent.
    child.waitForFinished();
    // Returns -1 when the child never started.
    return lastReported;
}
// Refuses to protect anything while `refuse` is set, as a keychain that went away does.
class RefusingProtection : public FakeDataProtection {
public:
    bool refuse = false;
    // An empty result stands for a refusal to protect.
    QByteArray protect(const QByteArray& plain, const QString& purpose) override {
        return refuse ? QByteArray() : FakeDataProtection::protect(plain, purpose);
    }
};
} // namespace

class TestPreferenceStore : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    FakeDataProtection m_protection;
    QString file() const { return m_dir.filePath(QStringLiteral("prefs.json")); }

private slots:
    // Every test starts without a file. m_dir itself lives for the whole test object, so files
    // left beside prefs.json carry over unless a test removes them.
    void init() { QFile::remove(file()); }

    // Absent keys read as their defaults, such as true for saveLastServer and 10 for the interval.
    // contains still reports them absent, so defaults are not stored.
    void freshInstallReadsTheAbsentMeanings() {
        PreferenceStore store(file(), m_protection);
        store.open();
        QCOMPARE(store.readBool(PrefKey::saveLastServer), true);
        QCOMPARE(store.readBool(PrefKey::vpnCleanShutdown), true);
        QCOMPARE(store.readBool(PrefKey::notification), true);
        QCOMPARE(store.readInt(PrefKey::rotatingVpnInterval), 10);
        QCOMPARE(store.readBool(PrefKey::killSwitch), false);
        QVERIFY(!store.contains(PrefKey::saveLastServer));
        QVERIFY(!store.contains(PrefKey::bearerToken));
        QCOMPARE(store.readText(PrefKey::bearerToken), QString());
    }

    void typedValuesSurviveAReopen() {
        {
            // The inner scope destroys the first store before the second opens the same file.
            PreferenceStore store(file(), m_protection);
            store.open();
            QVERIFY(store.write(PrefKey::autoConnect, true));
            // 1765886400123 does not fit in 32 bits but is below 2^53, so it must round-trip
            // exactly.
            QVERIFY(store.write(PrefKey::vpnConnectedStartTime, qint64(1765886400123)));
            QVERIFY(store.write(PrefKey::faqUrl, QStringLiteral("https://example.test/faq ✓")));
            QVERIFY(store.write(PrefKey::multiHopServers, QJsonArray{7, 3}));
            QVERIFY(store.write(PrefKey::saveLastServer, false));
        }
        PreferenceStore store(file(), m_protection);
        store.open();
        QCOMPARE(store.boolValue(PrefKey::autoConnect), std::optional<bool>(true));
        QCOMPARE(store.intValue(PrefKey::vpnConnectedStartTime), std::optional<qint64>(1765886400123));
        QCOMPARE(store.readText(PrefKey::faqUrl), QStringLiteral("https://example.test/faq ✓"));
        QCOMPARE(store.read(PrefKey::multiHopServers)->toArray(), (QJsonArray{7, 3}));
        QCOMPARE(store.readBool(PrefKey::saveLastServer), false);
        // A value of another type is not taken for the wanted one.
        QCOMPARE(store.boolValue(PrefKey::faqUrl), std::optional<bool>());
        QCOMPARE(store.intValue(PrefKey::autoConnect), std::optional<qint64>());
    }

    // Integers come back only when the stored double is whole and inside qint64. -2^63 is exactly
    // LLONG_MIN and is accepted. 2^63 is one past LLONG_MAX and gives no value, as does 1.5.
    void integersAreReadOnlyWhenWholeAndInRange_data() {
        QTest::addColumn<double>("stored");
        QTest::addColumn<std::optional<qint64>>("read");
        QTest::newRow("whole") << 42.0 << std::optional<qint64>(42);
        QTest::newRow("lowest") << -9223372036854775808.0 << std::optional<qint64>(LLONG_MIN);
        QTest::newRow("fraction") << 1.5 << std::optional<qint64>();
        QTest::newRow("2^63") << 9223372036854775808.0 << std::optional<qint64>();
        QTest::newRow("far too large") << 1e19 << std::optional<qint64>();
        QTest::newRow("far too small") << -1e300 << std::optional<qint64>();
    }
    void integersAreReadOnlyWhenWholeAndInRange() {
        QFETCH(double, stored);
        QFETCH(std::optional<qint64>, read);
        PreferenceStore store(file(), m_protection);
        store.open();
        QVERIFY(store.write(PrefKey::rotatingVpnInterval, stored));
        QCOMPARE(store.intValue(PrefKey::rotatingVpnInterval), read);
    }

    // multiHop reads as on for boolean true or the exact text "true". "yes" and the number 1 read
    // as off.
    void multiHopAlsoAcceptsTheTextTrue_data() {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<bool>("on");
        QTest::newRow("boolean true") << QJsonValue(true) << true;
        QTest::newRow("text true") << QJsonValue(QStringLiteral("true")) << true;
        QTest::newRow("text yes") << QJsonValue(QStringLiteral("yes")) << false;
        QTest::newRow("number 1") << QJsonValue(1) << false;
    }
    void multiHopAlsoAcceptsTheTextTrue() {
        QFETCH(QJsonValue, stored);
        QFETCH(bool, on);
        PreferenceStore store(file(), m_protection);
        store.open();
        store.write(PrefKey::multiHop, stored);
        QCOMPARE(store.readBool(PrefKey::multiHop), on);
        // Only that one switch reads text as a flag.
        store.write(PrefKey::killSwitch, QStringLiteral("true"));
        QCOMPARE(store.readBool(PrefKey::killSwitch), false);
    }

    void removeAndWipeMakeKeysAbsent() {
        PreferenceStore store(file(), m_protection);
        store.open();
        store.write(PrefKey::killSwitchArmed, true);
        store.write(PrefKey::darkMode, true);
        store.write(PrefKey::bearerToken, QStringLiteral("t"));
        store.remove(PrefKey::darkMode);
        QVERIFY(!store.contains(PrefKey::darkMode));
        // wipe also clears the protected token, and the reopened store reads defaults again.
        QVERIFY(store.wipe());
        QVERIFY(!store.contains(PrefKey::killSwitchArmed));
        QCOMPARE(store.readBool(PrefKey::killSwitchArmed), false);
        PreferenceStore reopened(file(), m_protection);
        reopened.open();
        QVERIFY(!reopened.contains(PrefKey::bearerToken));
        QCOMPARE(reopened.readBool(PrefKey::saveLastServer), true);
    }

    void protectedValuesNeverReachTheDiskInTheClear_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("bearer_token") << QString(PrefKey::bearerToken);
        QTest::newRow("selected_server") << QString(PrefKey::selectedServer);
        QTest::newRow("pin_hash_local") << QString(PrefKey::pinHashLocal);
        QTest::newRow("duress_pin_hash_local") << QString(PrefKey::duressPinHashLocal);
    }
    // Every file in the directory is searched, not only prefs.json, so no side file may hold the
    // secret. The prefix "s3cret" alone must not appear either.
    void protectedValuesNeverReachTheDiskInTheClear() {
        QFETCH(QString, key);
        const QString secret = QStringLiteral("s3cret-value-PrivateKey=abc");
        {
            PreferenceStore store(file(), m_protection);
            store.open();
            store.write(key, secret);
        }
        QByteArray everything;
        for (const QString& name : QDir(m_dir.path()).entryList(QDir::Files)) {
            QFile f(m_dir.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            everything += f.readAll();
        }
        QVERIFY(!everything.contains(secret.toUtf8()));
        QVERIFY(!everything.contains("s3cret"));
        PreferenceStore store(file(), m_protection);
        store.open();
        QCOMPARE(store.readText(key), secret);
    }

    void aPlainValueFromAnOlderFileIsReadThenProtected_data() {
        QTest::addColumn<QString>("token");
        QTest::newRow("a new token") << QStringLiteral("plain-new-token");
        QTest::newRow("the same token") << QStringLiteral("plain-old-token");
    }
    // A file from before protection holds the token in clear and is still read. After a write,
    // whether of a new value or of the same text, no clear copy may remain. So an unchanged value
    // stored in clear is still rewritten, and the other key survives.
    void aPlainValueFromAnOlderFileIsReadThenProtected() {
        QFETCH(QString, token);
        QFile old(file());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(R"({"bearer_token":"plain-old-token","dark_mode":true})");
        old.close();
        PreferenceStore store(file(), m_protection);
        store.open();
        QCOMPARE(store.readText(PrefKey::bearerToken), QStringLiteral("plain-old-token"));
        store.write(PrefKey::bearerToken, token);
        QFile now(file());
        QVERIFY(now.open(QIODevice::ReadOnly));
        const QByteArray bytes = now.readAll();
        QVERIFY(!bytes.contains("plain-"));
        QCOMPARE(store.readBool(PrefKey::darkMode), true);
    }

    // Each replace of the file waits for the disk; the client writes some values at every start unchanged.
    void aWriteThatChangesNothingLeavesTheFileAlone_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("the same plain value") << QString(PrefKey::darkMode) << QJsonValue(true) << false;
        QTest::newRow("the same protected value") << QString(PrefKey::bearerToken) << QJsonValue("token") << false;
        QTest::newRow("an absent key removed") << QString(PrefKey::killSwitchArmed) << QJsonValue() << false;
        QTest::newRow("another plain value") << QString(PrefKey::darkMode) << QJsonValue(false) << true;
        QTest::newRow("another protected value") << QString(PrefKey::bearerToken) << QJsonValue("token 2") << true;
        QTest::newRow("a present key removed") << QString(PrefKey::faqUrl) << QJsonValue() << true;
    }
    void aWriteThatChangesNothingLeavesTheFileAlone() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, replaced);
        // A replaced file gets a new inode, so a changed inode means the store rewrote the file. A
        // missing file gives 0.
        const auto fileIdentity = [this] {
            struct stat status {};
            return ::stat(QFile::encodeName(file()).constData(), &status) == 0 ? status.st_ino : ino_t(0);
        };
        {
            PreferenceStore first(file(), m_protection);
            first.open();
            // Seeds the file with one plain value, one protected value and one key that a row
            // later removes.
            QVERIFY(first.writeAll({{QString(PrefKey::darkMode), true},
                                    {QString(PrefKey::bearerToken), QStringLiteral("token")},
                                    {QString(PrefKey::faqUrl), QStringLiteral("https://example.test/faq")}}));
        }
        // One store writes the key alone, a later one as a batch of one: both after a fresh open, as at a start.
        for (const bool batched : {false, true}) {
            PreferenceStore store(file(), m_protection);
            store.open();
            const ino_t before = fileIdentity();
            QVERIFY(batched ? store.writeAll({{key, value}}) : store.write(key, value));
            QCOMPARE(fileIdentity() != before, replaced);
            if (replaced)
                break; // the second round would find the value already there
            PreferenceStore reopened(file(), m_protection);
            reopened.open();
            // A removal must read back as absent, any other value as itself.
            QCOMPARE(reopened.read(key), value.isNull() ? std::nullopt : std::optional<QJsonValue>(value));
        }
    }

    // The stored blob is renamed to another protected key in the file. The store must not accept
    // it under that key, since the blob was made for bearer_token.
    void aBlobForAnotherKeyIsNotAccepted() {
        {
            PreferenceStore store(file(), m_protection);
            store.open();
            store.write(PrefKey::bearerToken, QStringLiteral("token"));
        }
        QFile f(file());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        bytes.replace("bearer_token", "pin_hash_local");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        PreferenceStore store(file(), m_protection);
        store.open();
        QVERIFY(!store.contains(PrefKey::pinHashLocal));
    }

    // Truncated JSON is logged once and moved to a "prefs.json.corrupt-*" name, and the store
    // starts empty but writable. The moved file is deleted afterwards so later tests counting such
    // files start from none.
    void aCorruptFileIsMovedAsideAndTheStoreStartsEmpty() {
        QFile broken(file());
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("{\"dark_mode\": tr");
        broken.close();
        LogCapture log;
        PreferenceStore store(file(), m_protection);
        store.open();
        QVERIFY(!store.contains(PrefKey::darkMode));
        QCOMPARE(log.matching(QStringLiteral("[Prefs] Preference file unreadable")).size(), 1);
        const QStringList aside = QDir(m_dir.path()).entryList({QStringLiteral("prefs.json.corrupt-*")});
        QCOMPARE(aside.size(), 1);
        QVERIFY(store.write(PrefKey::darkMode, true));
        for (const QString& name : aside)
            QFile::remove(m_dir.filePath(name));
    }

    // A directory in the file's place cannot be opened, and must be neither moved aside nor
    // replaced. Writes fail but still set the value in memory. The directory is removed at the end
    // because init's QFile::remove would leave it in place for later tests.
    void aFileThatCannotBeOpenedIsLeftAlone() {
        // Something in the file's place that exists but cannot be read as a file (as a locked file cannot).
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("prefs.json")));
        LogCapture log;
        PreferenceStore store(file(), m_protection);
        store.open();

        QCOMPARE(log.matching(QStringLiteral("[Prefs] Preference file cannot be read")).size(), 1);
        QVERIFY(QDir(m_dir.path()).entryList({QStringLiteral("prefs.json.corrupt-*")}).isEmpty());
        QVERIFY(!store.write(PrefKey::darkMode, true));
        QCOMPARE(store.boolValue(PrefKey::darkMode), true); // the session still runs on what it sets
        QVERIFY(QFileInfo(file()).isDir());
        QVERIFY(QDir(m_dir.path()).rmdir(QStringLiteral("prefs.json")));
    }

    // When protection is refused, the write reports failure, and both the session and the file
    // keep the earlier token.
    void aSecretThatCannotBeProtectedKeepsThePreviousValue() {
        RefusingProtection protection;
        PreferenceStore store(file(), protection);
        store.open();
        QVERIFY(store.write(PrefKey::bearerToken, QStringLiteral("kept")));

        protection.refuse = true;
        QVERIFY(!store.write(PrefKey::bearerToken, QStringLiteral("lost")));
        QCOMPARE(store.textValue(PrefKey::bearerToken), QStringLiteral("kept"));

        protection.refuse = false;
        PreferenceStore reopened(file(), protection);
        reopened.open();
        QCOMPARE(reopened.textValue(PrefKey::bearerToken), QStringLiteral("kept"));
    }

    // Every key the child reported before the kill must read back with its number. The token comes
    // from some round, not necessarily the last reported.
    void aWriteThatReturnedSurvivesSigkill() {
        const int lastReported = killWritingChild(file(), false);
        QVERIFY(lastReported >= 40);

        PreferenceStore store(file(), m_protection);
        store.open();
        for (int i = 0; i <= lastReported; ++i)
            QCOMPARE(store.intValue(QStringLiteral("key_%1").arg(i)), std::optional<qint64>(i));
        QVERIFY(store.readText(PrefKey::bearerToken).startsWith(QStringLiteral("token-")));
    }

    // The kill may land after a batch returned but before its report, so the newest key on disk
    // can be past lastReported. Counting consecutive keys from key_1 finds that newest round.
    void aBatchReachesTheDiskWhole() {
        const int lastReported = killWritingChild(file(), true);
        QVERIFY(lastReported >= 40);

        PreferenceStore store(file(), m_protection);
        store.open();
        int last = 0;
        while (store.contains(QStringLiteral("key_%1").arg(last + 1)))
            ++last;
        QVERIFY(last >= lastReported);
        // The token written in the same batch as the newest key, never one batch behind.
        QCOMPARE(store.readText(PrefKey::bearerToken), QStringLiteral("token-%1").arg(last));
    }

    // Rows cover an empty value, a null removal, a key given twice (the later one must win, as
    // with separate writes) and an empty batch.
    void aBatchLeavesWhatWritesOneByOneLeave_data() {
        QTest::addColumn<Batch>("batch");
        QTest::newRow("the four web addresses")
            << Batch{{QString(PrefKey::privacyPolicy), QStringLiteral("https://example.test/privacy")},
                     {QString(PrefKey::termsCondition), QStringLiteral("https://example.test/terms")},
                     {QString(PrefKey::contractUrl), QString()},
                     {QString(PrefKey::faqUrl), QStringLiteral("https://example.test/faq")}};
        QTest::newRow("protected, replaced and typed values")
            << Batch{{QString(PrefKey::bearerToken), QStringLiteral("new-token")},
                     {QString(PrefKey::darkMode), false},
                     {QString(PrefKey::multiHopServers), QJsonArray{4, 2}},
                     {QString(PrefKey::nextRotationTime), qint64(1765886400999)}};
        QTest::newRow("a removal and a key given twice") << Batch{{QString(PrefKey::killSwitchArmed), QJsonValue::Null},
                                                                  {QString(PrefKey::faqUrl), QStringLiteral("first")},
                                                                  {QString(PrefKey::faqUrl), QStringLiteral("second")}};
        QTest::newRow("nothing") << Batch{};
    }
    // Two files start from the same three values. One receives the batch and the other the same
    // pairs one by one, and both are then compared in memory and after a reopen.
    void aBatchLeavesWhatWritesOneByOneLeave() {
        QFETCH(Batch, batch);
        const QString oneByOneFile = m_dir.filePath(QStringLiteral("one-by-one.json"));
        QFile::remove(oneByOneFile);
        PreferenceStore batched(file(), m_protection);
        PreferenceStore oneByOne(oneByOneFile, m_protection);
        for (PreferenceStore* store : {&batched, &oneByOne}) {
            store->open();
            store->write(PrefKey::bearerToken, QStringLiteral("old-token"));
            store->write(PrefKey::killSwitchArmed, true);
            store->write(PrefKey::darkMode, true);
        }

        QVERIFY(batched.writeAll(batch));
        for (const auto& [key, value] : batch)
            oneByOne.write(key, value);

        PreferenceStore batchedReopened(file(), m_protection);
        batchedReopened.open();
        PreferenceStore oneByOneReopened(oneByOneFile, m_protection);
        oneByOneReopened.open();
        QStringList keys{QString(PrefKey::bearerToken), QString(PrefKey::killSwitchArmed), QString(PrefKey::darkMode)};
        for (const auto& entry : batch)
            keys.append(entry.first);
        for (const QString& key : keys) {
            QCOMPARE(batched.read(key), oneByOne.read(key));
            QCOMPARE(batchedReopened.read(key), oneByOneReopened.read(key));
            QCOMPARE(batchedReopened.read(key), batched.read(key));
        }
    }
};

// A custom main lets the child mode run before QCoreApplication and the test runner start, so the
// child never runs any test.
int main(int argc, char* argv[]) {
    const QString childFile = qEnvironmentVariable(childModeVariable);
    if (!childFile.isEmpty())
        return runWritingChild(childFile, qEnvironmentVariableIsSet(childBatchVariable));
    QCoreApplication app(argc, argv);
    TestPreferenceStore test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_preference_store.moc"
