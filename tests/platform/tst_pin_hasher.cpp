// The PIN hashes: every stored form is read, wrong or corrupt values never match, older forms are reported for
// rewriting, and each hash has its own salt.
#include "fast_pin_hasher.h"

#include "platform/common/pbkdf2_pin_hasher.h"
#include <QCryptographicHash>
#include <QTest>

namespace {
// Two different six-digit PINs, one for the right entry and one for the wrong entry.
const QString appPin = QStringLiteral("123456");
const QString duressPin = QStringLiteral("654321");

// An unsalted SHA-256 of the UTF-8 PIN, written as lowercase hex.
QString legacySha256(const QString& pin) {
    return QString::fromLatin1(QCryptographicHash::hash(pin.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// 1000 iterations keep the tests fast; the default hasher marks this count outdated.
const Pbkdf2PinHasher cheapPbkdf2(1000);
} // namespace

// Registering the pointer type lets it serve as a QTest data column.
Q_DECLARE_METATYPE(std::shared_ptr<const PinHasher>)

class TestPinHasher : public QObject {
    Q_OBJECT

private slots:
    // The outdated column is checked only in rows where the PIN matches.
    void readsEveryStoredForm_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("matches");
        QTest::addColumn<bool>("outdated"); // after a match: to be rewritten by the Argon2id hasher the tests use

        const QString argon2id = fastPinHasher()->hash(appPin);
        const QString pbkdf2 = cheapPbkdf2.hash(appPin);
        const QString legacy = legacySha256(appPin);
        QTest::newRow("argon2id, right PIN") << argon2id << appPin << true << false;
        QTest::newRow("argon2id, wrong PIN") << argon2id << duressPin << false << false;
        QTest::newRow("argon2id, duress PIN's own hash")
            << fastPinHasher()->hash(duressPin) << duressPin << true << false;
        // A hash made with other parameters still matches, but reads as outdated against the fast
        // hasher's own parameters.
        QTest::newRow("argon2id, other parameters")
            << Argon2idPinHasher(2, 16u * 1024u).hash(appPin) << appPin << true << true;
        QTest::newRow("pbkdf2, right PIN") << pbkdf2 << appPin << true << true;
        QTest::newRow("pbkdf2, wrong PIN") << pbkdf2 << duressPin << false << true;
        QTest::newRow("legacy sha-256, right PIN") << legacy << appPin << true << true;
        QTest::newRow("legacy sha-256, wrong PIN") << legacy << duressPin << false << true;
        // The stored hex is compared case by case, so the uppercase form never matches.
        QTest::newRow("legacy sha-256 in capitals") << legacy.toUpper() << appPin << false << true;
        QTest::newRow("argon2id, hash cut short") << argon2id.chopped(8) << appPin << false << true;
        QString altered = argon2id;
        // A character five from the end is switched between A and B, so the hash always changes
        // while its form stays intact.
        altered[altered.size() - 5] =
            altered[altered.size() - 5] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        QTest::newRow("argon2id, hash altered") << altered << appPin << false << false;
        // Splitting on '$' makes section 2 the salt, for example "pbkdf2-sha256$1000$<salt>$...",
        // and it becomes "!!!".
        QTest::newRow("pbkdf2, salt not base64")
            << QString(pbkdf2).replace(pbkdf2.section(QLatin1Char('$'), 2, 2), QStringLiteral("!!!")) << appPin << false
            << true;
        // Neither a zero nor a huge iteration count ever matches.
        QTest::newRow("pbkdf2, zero iterations")
            << QString(pbkdf2).replace(QStringLiteral("$1000$"), QStringLiteral("$0$")) << appPin << false << true;
        QTest::newRow("pbkdf2, huge iterations")
            << QString(pbkdf2).replace(QStringLiteral("$1000$"), QStringLiteral("$2000000000$")) << appPin << false
            << true;
        // A bare PIN stored as it is never matches itself.
        QTest::newRow("the PIN itself") << appPin << appPin << false << true;
        QTest::newRow("empty") << QString() << appPin << false << true;
        QTest::newRow("unknown algorithm")
            << QStringLiteral("$argon2i$v=19$m=8,t=1,p=1$c2FsdA$aGFzaA") << appPin << false << true;
    }
    // Each row checks the Argon2id hasher, and the PBKDF2 hasher is checked against the same row.
    void readsEveryStoredForm() {
        QFETCH(QString, stored);
        QFETCH(QString, entered);
        QFETCH(bool, matches);
        QFETCH(bool, outdated);
        QCOMPARE(fastPinHasher()->verify(entered, stored), matches);
        if (matches)
            QCOMPARE(fastPinHasher()->isOutdated(stored), outdated);
        // Windows reads PBKDF2 and the legacy form alike; it never matches what it cannot read.
        if (!stored.startsWith(QLatin1String("$argon2")))
            QCOMPARE(cheapPbkdf2.verify(entered, stored), matches);
        else
            QVERIFY(!cheapPbkdf2.verify(entered, stored));
    }

    // The two rows hold one hasher of each kind behind the shared PinHasher interface.
    void eachHashHasItsOwnSalt_data() {
        QTest::addColumn<std::shared_ptr<const PinHasher>>("hasher");
        QTest::newRow("argon2id") << fastPinHasher();
        QTest::newRow("pbkdf2") << std::shared_ptr<const PinHasher>(std::make_shared<Pbkdf2PinHasher>(1000));
    }
    // Two hashes of one PIN differ, so each salt is drawn fresh. Both still verify, and a fresh
    // hash never reads as outdated.
    void eachHashHasItsOwnSalt() {
        QFETCH(std::shared_ptr<const PinHasher>, hasher);
        const QString first = hasher->hash(appPin);
        const QString second = hasher->hash(appPin);
        QVERIFY(!first.isEmpty());
        QVERIFY(first != second);
        QVERIFY(hasher->verify(appPin, first) && hasher->verify(appPin, second));
        QVERIFY(!hasher->isOutdated(first));
    }

    void realParametersNameThemselvesAndRewriteCheaperOnes() {
        const std::unique_ptr<PinHasher> system = makeSystemPinHasher();
        const QString stored = system->hash(appPin);
        // The system hasher writes its parameters into the prefix, so verify can read them back.
        QVERIFY2(stored.startsWith(QLatin1String("$argon2id$v=19$m=32768,t=3,p=1$")), qPrintable(stored));
        QVERIFY(system->verify(appPin, stored));
        QVERIFY(!system->verify(duressPin, stored));
        QVERIFY(!system->isOutdated(stored));
        // The fast hasher's output uses cheaper parameters than the system's, so it is marked for
        // rewriting.
        QVERIFY(system->isOutdated(fastPinHasher()->hash(appPin)));

        const Pbkdf2PinHasher windowsHasher;
        const QString windowsStored = windowsHasher.hash(appPin);
        // A default-built PBKDF2 hasher writes 40000 iterations.
        QVERIFY2(windowsStored.startsWith(QLatin1String("pbkdf2-sha256$40000$")), qPrintable(windowsStored));
        QVERIFY(windowsHasher.verify(appPin, windowsStored));
        QVERIFY(!windowsHasher.isOutdated(windowsStored));
        // A hash with 1000 iterations is below the default and counts as outdated.
        QVERIFY(windowsHasher.isOutdated(cheapPbkdf2.hash(appPin)));
    }
};

QTEST_GUILESS_MAIN(TestPinHasher)
#include "tst_pin_hasher.moc"
