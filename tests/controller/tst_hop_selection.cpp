// The multi-hop page's selection over the stored hop list, and the rotation page's interval choice.

#include "controller/hop_selection.h"
#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "controller/rotation_interval.h"
#include "fake_platform.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Only the id is set. It is taken as the raw JSON value, either number or text, as the catalogue
// sends it.
Server serverWithId(const QJsonValue& id) {
    Server server;
    server.id = id;
    return server;
}

// Declaring folder and protection before preferences matters: members are built in declaration
// order, and the preference store's initializer uses both.
struct Store {
    QTemporaryDir folder;
    FakeDataProtection protection;
    PreferenceStore preferences{folder.filePath(QStringLiteral("preferences.json")), protection};
    Store() { preferences.open(); }
};

using Ids = QList<qint64>;
Ids idsOf(const std::vector<qint64>& ids) {
    return Ids(ids.begin(), ids.end());
}
} // namespace

class TestHopSelection : public QObject {
    Q_OBJECT
private slots:
    // On load, stored ids are read as numbers, whether numeric or numeric text. Zero, negatives
    // and non-numbers are dropped, and anything but a list gives no ids. A tap removes an id that
    // is present and otherwise appends it, up to three. Every tap rewrites the list as numbers. A
    // tap that leaves two or more hops sets multi-hop on.
    void toggles_data() {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QJsonValue>("multiHopBefore");
        QTest::addColumn<QList<QJsonValue>>("taps"); // server ids as the catalogue sends them
        QTest::addColumn<Ids>("selection");
        QTest::addColumn<QJsonArray>("storedAfter");
        QTest::addColumn<QJsonValue>("multiHopAfter");
        QTest::addColumn<Ids>("reloaded");
        const QJsonValue absent;
        QTest::newRow("nothing stored, two taps") << absent << absent << QList<QJsonValue>{12, 7} << Ids{12, 7}
                                                  << QJsonArray{12, 7} << QJsonValue(true) << Ids{12, 7};
        // With no tap, loading writes nothing: multi-hop stays absent.
        QTest::newRow("text ids are read as numbers")
            << QJsonValue(QJsonArray{"12", "7"}) << absent << QList<QJsonValue>{} << Ids{12, 7} << QJsonArray{}
            << absent << Ids{12, 7};
        // Valid ids keep their stored order after the bad ones are dropped. The tapped 5 is
        // appended after them.
        QTest::newRow("zero, negative and non-numbers dropped")
            << QJsonValue(QJsonArray{0, "12", -3, "x", 7}) << absent << QList<QJsonValue>{5} << Ids{12, 7, 5}
            << QJsonArray{12, 7, 5} << QJsonValue(true) << Ids{12, 7, 5};
        QTest::newRow("a stored text is no list")
            << QJsonValue("12,7") << absent << QList<QJsonValue>{} << Ids{} << QJsonArray{} << absent << Ids{};
        // The list already holds three hops, so a fourth tap is refused and the selection stays as
        // it was.
        QTest::newRow("a fourth server is refused")
            << QJsonValue(QJsonArray{1, 2, 3}) << QJsonValue(true) << QList<QJsonValue>{4} << Ids{1, 2, 3}
            << QJsonArray{1, 2, 3} << QJsonValue(true) << Ids{1, 2, 3};
        QTest::newRow("deselecting hop 1 of three moves the others up")
            << QJsonValue(QJsonArray{1, 2, 3}) << QJsonValue(true) << QList<QJsonValue>{1} << Ids{2, 3}
            << QJsonArray{2, 3} << QJsonValue(true) << Ids{2, 3};
        // Falling to one hop does not switch multi-hop off. It keeps whatever was stored.
        QTest::newRow("down to one leaves multi-hop as it was")
            << QJsonValue(QJsonArray{1, 2}) << QJsonValue(true) << QList<QJsonValue>{2} << Ids{1} << QJsonArray{1}
            << QJsonValue(true) << Ids{1};
        QTest::newRow("down to none stores the empty list")
            << QJsonValue(QJsonArray{1}) << QJsonValue(false) << QList<QJsonValue>{1} << Ids{} << QJsonArray{}
            << QJsonValue(false) << Ids{};
        // In memory the non-numeric tap counts as id 0 and is stored as 0. On reload the zero is
        // dropped, leaving only 1.
        QTest::newRow("a server whose id is no number counts as 0, dropped on reload")
            << QJsonValue(QJsonArray{1}) << absent << QList<QJsonValue>{"abc"} << Ids{1, 0} << QJsonArray{1, 0}
            << QJsonValue(true) << Ids{1};
        // The tap on 9 is refused, but the list is still rewritten as numbers and multi-hop is
        // switched on.
        QTest::newRow("a tap with a full list still stores")
            << QJsonValue(QJsonArray{"1", "2", "3"}) << absent << QList<QJsonValue>{9} << Ids{1, 2, 3}
            << QJsonArray{1, 2, 3} << QJsonValue(true) << Ids{1, 2, 3};
    }
    void toggles() {
        QFETCH(QJsonValue, stored);
        QFETCH(QJsonValue, multiHopBefore);
        QFETCH(QList<QJsonValue>, taps);
        QFETCH(Ids, selection);
        QFETCH(QJsonArray, storedAfter);
        QFETCH(QJsonValue, multiHopAfter);
        QFETCH(Ids, reloaded);
        Store store;
        if (!stored.isUndefined() && !stored.isNull())
            store.preferences.write(PrefKey::multiHopServers, stored);
        if (multiHopBefore.isBool())
            store.preferences.write(PrefKey::multiHop, multiHopBefore);
        HopSelection selectionModel(store.preferences);
        selectionModel.load();
        for (const QJsonValue& id : taps)
            selectionModel.toggle(serverWithId(id));
        QCOMPARE(idsOf(selectionModel.ids()), selection);
        // Without a tap the stored list is left exactly as written, so it is only compared after
        // taps.
        if (!taps.isEmpty())
            QCOMPARE(store.preferences.read(PrefKey::multiHopServers).value_or(QJsonValue()).toArray(), storedAfter);
        QCOMPARE(store.preferences.read(PrefKey::multiHop).value_or(QJsonValue()), multiHopAfter);
        // A second selection loaded from the same store shows what the taps wrote, after the
        // load-time filtering.
        HopSelection reopened(store.preferences);
        reopened.load();
        QCOMPARE(idsOf(reopened.ids()), reloaded);
    }

    // The count covers stored ids whose server is gone from the catalogue, such as 99, so three
    // ids still make the list full. shownHops keeps selection order and skips missing servers,
    // matching the text id "5" to 5. hopIndex gives the position in the stored list, so 7 is at 2
    // although it is shown second. An unselected server gives -1.
    void hopsOfVanishedServersAreCountedButNotShown() {
        Store store;
        store.preferences.write(PrefKey::multiHopServers, QJsonArray{5, 99, 7});
        HopSelection selection(store.preferences);
        selection.load();
        const std::vector<Server> catalogue = {serverWithId(7), serverWithId("5"), serverWithId(8)};
        QCOMPARE(selection.count(), 3);
        QVERIFY(selection.isFull());
        Ids shown;
        for (const Server& hop : selection.shownHops(catalogue))
            shown << HopSelection::serverId(hop);
        QCOMPARE(shown, (Ids{5, 7}));
        QCOMPARE(selection.hopIndex(catalogue[1]), 0);
        QCOMPARE(selection.hopIndex(catalogue[0]), 2);
        QCOMPARE(selection.hopIndex(catalogue[2]), -1);
    }

    // 5 and 15 are shown as stored. An absent value, 7, or the text "5" is shown as 10.
    void rotationInterval_data() {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("absent") << QJsonValue() << 10;
        QTest::newRow("5") << QJsonValue(5) << 5;
        QTest::newRow("15") << QJsonValue(15) << 15;
        QTest::newRow("7 is shown as 10") << QJsonValue(7) << 10;
        QTest::newRow("a text is shown as 10") << QJsonValue("5") << 10;
    }
    void rotationInterval() {
        QFETCH(QJsonValue, stored);
        QFETCH(int, shown);
        Store store;
        // QJsonValue() is null, so the absent row writes nothing.
        if (!stored.isNull())
            store.preferences.write(PrefKey::rotatingVpnInterval, stored);
        RotationInterval interval(store.preferences);
        QCOMPARE(interval.selected(), shown);
        // Showing writes nothing: the timer keeps what was stored until a tap.
        QCOMPARE(store.preferences.read(PrefKey::rotatingVpnInterval),
                 stored.isNull() ? std::nullopt : std::optional(stored));
        // Selecting writes even the fallback value. In the row that stored 7, this tap stores 10.
        interval.select(shown);
        QCOMPARE(store.preferences.read(PrefKey::rotatingVpnInterval), std::optional(QJsonValue(shown)));
        interval.select(15);
        QCOMPARE(interval.selected(), 15);
        // After select(15), readInt reads the stored value back as 15.
        QCOMPARE(store.preferences.readInt(PrefKey::rotatingVpnInterval), 15);
    }
};

QTEST_MAIN(TestHopSelection)
#include "tst_hop_selection.moc"
