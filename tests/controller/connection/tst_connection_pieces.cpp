// The country emoji table, the stored hop list and look-ups by id.

#include "controller/connection/connection_controller.h"
#include "model/country_emoji.h"

#include <QJsonArray>
#include <QTest>

// Tests two pure helpers directly, without a running controller: countryToEmoji and the static
// ConnectionController::_parseMultiHopIds, each fed by a QTest data table.
class TestConnectionPieces : public QObject {
    Q_OBJECT
private slots:
    // The rows require an exact whole-name match in any letter case. Blanks around the name, a
    // prefix such as "german", an unknown name and an empty name all fall back to the globe.
    // Multi-word names and aliases such as "UK" resolve to their own flags.
    void countryEmoji_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("emoji");
        const QString germany = QStringLiteral("\U0001F1E9\U0001F1EA");
        const QString globe = QStringLiteral("\U0001F310");
        QTest::newRow("lower") << "germany" << germany;
        QTest::newRow("title") << "Germany" << germany;
        QTest::newRow("upper") << "GERMANY" << germany;
        QTest::newRow("alias uk") << "UK" << QStringLiteral("\U0001F1EC\U0001F1E7");
        QTest::newRow("two words") << "United Arab Emirates" << QStringLiteral("\U0001F1E6\U0001F1EA");
        QTest::newRow("last key") << "laos" << QStringLiteral("\U0001F1F1\U0001F1E6");
        QTest::newRow("blanks") << " germany " << globe;
        QTest::newRow("partial") << "german" << globe;
        QTest::newRow("unknown") << "Atlantis" << globe;
        QTest::newRow("empty") << "" << globe;
    }
    void countryEmoji() {
        QFETCH(QString, name);
        QFETCH(QString, emoji);
        // QCOMPARE compares the full QString, so every code point of the expected flag must match.
        QCOMPARE(countryToEmoji(name), emoji);
    }

    // The rows show how ids are read. Integers above zero are kept in order, and so is numeric
    // text. So {"7", 3, "x", 0, -2} gives {7, 3}. Duplicates are kept, fractions are dropped, and
    // any value that is not an array gives an empty list.
    void multiHopIds_data() {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QList<qint64>>("hops");
        QTest::newRow("mixed") << QJsonValue(QJsonArray{"7", 3, "x", 0, -2}) << QList<qint64>{7, 3};
        QTest::newRow("repeats kept") << QJsonValue(QJsonArray{5, 5, 9}) << QList<qint64>{5, 5, 9};
        QTest::newRow("fraction dropped") << QJsonValue(QJsonArray{2.5, 4}) << QList<qint64>{4};
        QTest::newRow("not a list") << QJsonValue(QStringLiteral("7,3")) << QList<qint64>{};
        QTest::newRow("absent") << QJsonValue() << QList<qint64>{};
    }
    void multiHopIds() {
        QFETCH(QJsonValue, stored);
        QFETCH(QList<qint64>, hops);
        const std::vector<qint64> parsed = ConnectionController::_parseMultiHopIds(stored);
        // The std::vector is copied into a QList so that QCOMPARE has the same type on both sides.
        QCOMPARE(QList<qint64>(parsed.begin(), parsed.end()), hops);
    }
};

QTEST_MAIN(TestConnectionPieces)
#include "tst_connection_pieces.moc"
