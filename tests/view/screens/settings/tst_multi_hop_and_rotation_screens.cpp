// The multi-hop page over the live catalogue (it fills in when the catalogue arrives, marks, counter, preview) and
// the rotation page's tiles.

#include "controller/connection/connection_world.h"

#include "controller/rotation_interval.h"
#include "view/transition/animation_policy.h"
#include "view/screens/settings/hop_chain_preview.h"
#include "view/screens/settings/hop_server_list.h"
#include "view/screens/settings/multi_hop_screen.h"
#include "view/screens/settings/rotating_vpn_settings_screen.h"
#include "view/widgets/choice_tile.h"

#include <QLabel>
#include <QListView>
#include <QScrollArea>

namespace {
// `HopWorld` owns at most one `MultiHopScreen`. `open()` must run before `list`, `counter`,
// `previewLabels`, `marks` or `tapRow`, since each of them dereferences `page` and finds widgets
// by object name.
struct HopWorld : ConnectionWorld {
    std::unique_ptr<MultiHopScreen> page;
    HopWorld() { Animations::setEnabled(false); }
    // The screen is destroyed explicitly before the `ConnectionWorld` parts it was built over.
    ~HopWorld() { page.reset(); }
    MultiHopScreen& open() {
        // The `HopSelection` is built over `world.preferences`, so picks land in the preferences
        // that the tests read back.
        page = std::make_unique<MultiHopScreen>(connection(), HopSelection(preferences), nullptr);
        page->resize(600, 800);
        page->show();
        return *page;
    }
    QListView* list() { return page->findChild<QListView*>("hopServerList"); }
    QString counter() { return page->findChild<QLabel*>("hopCounter")->text(); }
    QStringList previewLabels() {
        auto* frame = page->findChild<QScrollArea*>("hopChainFrame");
        // A hidden chain frame yields an empty list whatever labels the preview holds.
        return frame->isVisible() ? page->findChild<HopChainPreview*>()->labels() : QStringList();
    }
    /// The mark each row shows: "Hop n", "blocked" or "add".
    QStringList marks() {
        QStringList all;
        QAbstractItemModel* model = list()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            const int hop = index.data(HopServerListModel::hopIndexRole).toInt();
            // `hopIndexRole` is zero-based, so a value of 0 reads "Hop 1". A negative value means
            // the row is not picked, and `blockedRole` then decides between "blocked" and "add".
            all << (hop >= 0                                               ? QStringLiteral("Hop %1").arg(hop + 1)
                    : index.data(HopServerListModel::blockedRole).toBool() ? "blocked"
                                                                           : "add");
        }
        return all;
    }
    void tapRow(int row) {
        const QRect tile = list()->visualRect(list()->model()->index(row, 0));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, tile.center());
    }
    // This assumes the list's rows follow the order of `connection().servers()`. For example, row
    // 3 maps to `servers()[3]`.
    qint64 idOfRow(int row) { return HopSelection::serverId(connection().servers()[static_cast<size_t>(row)]); }
};
} // namespace

class TestMultiHopAndRotationScreens : public QObject {
    Q_OBJECT
private slots:
    void listFillsInOnceTheCatalogueArrives() {
        HopWorld world;
        world.signIn();
        world.build();
        // After signing in and building without `start`, the catalogue is still empty. The page
        // therefore opens with a spinner, a hidden list and a counter of 0/3.
        QVERIFY(world.connection().servers().empty());
        world.open();
        QVERIFY(world.page->findChild<QWidget*>("catalogueSpinner")->isVisible());
        QVERIFY(!world.list()->isVisible());
        QCOMPARE(world.counter(), QStringLiteral("0/3"));
        QCOMPARE(world.previewLabels(), QStringList());
        // The list appears once the catalogue arrives, with one row per server.
        QVERIFY(world.waitReal([&] { return world.list()->isVisible(); }));
        QCOMPARE(world.list()->model()->rowCount(), int(world.connection().servers().size()));
        QVERIFY(world.marks().size() > 4);
        // Right after loading, no row is picked or blocked.
        QVERIFY(!world.marks().contains("blocked") && !world.marks().contains("Hop 1"));
    }

    void tapsMarksAndPreview() {
        HopWorld world;
        world.signIn();
        world.start();
        // Server 101 is requested before the page opens so that the catalogue is already there and
        // the list shows at once.
        world.server(101);
        world.open();
        QVERIFY(world.list()->isVisible());
        // Rows become hops in tap order: row 2 is Hop 1, row 0 is Hop 2, row 3 is Hop 3. With
        // three picked, the unpicked rows 1 and 4 show as blocked.
        for (int row : {2, 0, 3})
            world.tapRow(row);
        QCOMPARE(world.counter(), QStringLiteral("3/3"));
        QCOMPARE(world.marks().mid(0, 5), (QStringList{"Hop 2", "blocked", "Hop 1", "Hop 3", "blocked"}));
        QCOMPARE(world.previewLabels(), (QStringList{"You", "Hop 1", "Hop 2", "Hop 3", "Internet"}));
        world.tapRow(1); // a fourth is refused
        QCOMPARE(world.counter(), QStringLiteral("3/3"));
        // Removing row 2 renumbers the rest by order: row 0 becomes Hop 1 and row 3 becomes Hop 2.
        // Rows 1 and 2 go back to "add" because the limit is no longer reached. The stored list
        // keeps the ids in hop order, and multi-hop is switched on.
        world.tapRow(2); // hop 1 leaves, the others move up
        QCOMPARE(world.marks().mid(0, 4), (QStringList{"Hop 1", "add", "add", "Hop 2"}));
        QCOMPARE(world.preferences.read(PrefKey::multiHopServers)->toArray(),
                 (QJsonArray{world.idOfRow(0), world.idOfRow(3)}));
        QCOMPARE(world.preferences.boolValue(PrefKey::multiHop), std::optional(true));
    }

    void theListStaysUnderThePointerWhenTheFirstHopIsPicked() {
        HopWorld world;
        world.signIn();
        world.start();
        world.server(101);
        world.open();
        QVERIFY(QTest::qWaitForWindowExposed(world.page.get()));
        // Events are processed before measuring so that any layout change, such as the preview
        // frame appearing, is included. The row's top-left corner is mapped into page coordinates.
        const auto rowOnPage = [&](int row) {
            QApplication::processEvents();
            const QRect tile = world.list()->visualRect(world.list()->model()->index(row, 0));
            return world.list()->viewport()->mapTo(world.page.get(), tile.topLeft());
        };
        const QPoint before = rowOnPage(1);
        // The first pick makes the preview appear, yet row 1 must stay at the same place on the
        // page. A second tap at that spot then picks row 1 as Hop 2.
        world.tapRow(0);
        QCOMPARE(world.previewLabels(), (QStringList{"You", "Hop 1", "Internet"}));
        QCOMPARE(rowOnPage(1), before);
        world.tapRow(1);
        QCOMPARE(world.marks().mid(0, 2), (QStringList{"Hop 1", "Hop 2"}));
    }

    void vanishedServerCountsButIsNotPreviewed() {
        HopWorld world;
        world.signIn();
        world.start();
        world.server(101);
        // Id 99999 is not in the catalogue. The counter still counts both stored ids (2/3), but
        // the preview and the marks show only row 1.
        world.preferences.write(PrefKey::multiHopServers, QJsonArray{world.idOfRow(1), 99999});
        world.open();
        QCOMPARE(world.counter(), QStringLiteral("2/3"));
        QCOMPARE(world.previewLabels(), (QStringList{"You", "Hop 1", "Internet"}));
        QCOMPARE(world.marks().at(1), QStringLiteral("Hop 1"));
    }

    // When nothing is stored, the page shows 10. A stored 15 shows as 15. A stored 7 has no tile
    // and also shows as 10.
    void rotationTiles_data() {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("nothing stored") << QJsonValue() << 10;
        QTest::newRow("stored 15") << QJsonValue(15) << 15;
        QTest::newRow("stored 7") << QJsonValue(7) << 10;
    }
    void rotationTiles() {
        QFETCH(QJsonValue, stored);
        QFETCH(int, shown);
        HopWorld world;
        // A null value leaves the preference unwritten.
        if (!stored.isNull())
            world.preferences.write(PrefKey::rotatingVpnInterval, stored);
        RotatingVpnSettingsScreen page{RotationInterval(world.preferences)};
        page.show();
        auto selectedTiles = [&] {
            QStringList names;
            for (ChoiceTile* tile : page.findChildren<ChoiceTile*>())
                if (tile->isSelected())
                    names << tile->objectName();
            return names;
        };
        auto howItWorks = [&] { return page.findChild<QLabel*>("howItWorks")->text(); };
        QCOMPARE(selectedTiles(), QStringList{QStringLiteral("interval%1").arg(shown)});
        QVERIFY(
            howItWorks().startsWith(QStringLiteral("• VPN reconnects automatically every %1 minutes\n").arg(shown)));
        // Opening the page writes nothing: the stored value, or its absence, is left as it was.
        QCOMPARE(world.preferences.read(PrefKey::rotatingVpnInterval).value_or(QJsonValue()), stored);

        // Clicking the shown tile stores its value even when it was only the fallback.
        page.findChild<ChoiceTile*>(QStringLiteral("interval%1").arg(shown))->click();
        QCOMPARE(world.preferences.intValue(PrefKey::rotatingVpnInterval), std::optional<qint64>(shown));
        page.findChild<ChoiceTile*>("interval5")->click();
        QCOMPARE(selectedTiles(), QStringList{"interval5"});
        QCOMPARE(world.preferences.intValue(PrefKey::rotatingVpnInterval), std::optional<qint64>(5));
        QVERIFY(howItWorks().contains("every 5 minutes"));
        QCOMPARE(page.findChild<ChoiceTile*>("interval10")->subtitle(),
                 QStringLiteral("Balanced — recommended for most users"));
    }
};

QTEST_MAIN(TestMultiHopAndRotationScreens)
#include "tst_multi_hop_and_rotation_screens.moc"
