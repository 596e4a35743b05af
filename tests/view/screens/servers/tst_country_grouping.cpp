// The country grouping and search that the servers page and the server select panel share, and the list model
// built on them: no widgets involved.
#include "view/screens/servers/country_grouping.h"
#include "view/screens/servers/server_list_model.h"
#include "view/transition/animation_policy.h"

#include <QTest>

namespace {

// "id:location:name" with "-" for a missing field; an id in quotes is sent as text.
Server server(const QString& spec) {
    // Split on every colon, so no field can hold one; parts that are not there read as empty
    // through value().
    const QStringList parts = spec.split(QLatin1Char(':'));
    Server result;
    const QString id = parts.value(0);
    // A quoted id keeps the text between the quotes as a JSON string, so "12" in quotes stays text
    // while 12 bare becomes the number 12.
    result.id = id.startsWith(QLatin1Char('"')) ? QJsonValue(id.mid(1, id.size() - 2)) : QJsonValue(id.toInt());
    // A dash leaves the field unset, while an empty part, as in 1::x, sets an empty location.
    if (parts.value(1) != QLatin1String("-"))
        result.vpnCountry = parts.value(1);
    if (parts.size() > 2 && parts.value(2) != QLatin1String("-"))
        result.name = parts.value(2);
    return result;
}

// Servers keep the order of the specs, which is the catalogue order the grouping must respect.
std::vector<Server> catalogue(const QStringList& specs) {
    std::vector<Server> servers;
    for (const QString& spec : specs)
        servers.push_back(server(spec));
    return servers;
}

// An empty spec means nothing is selected.
std::optional<Server> selection(const QString& spec) {
    return spec.isEmpty() ? std::nullopt : std::optional<Server>(server(spec));
}

// "Name[id,id] | Name[id]"
QString describe(const std::vector<Server>& servers, const ServerSearchIndex& index,
                 const std::vector<CountryGroup>& groups) {
    QStringList parts;
    for (const CountryGroup& group : groups) {
        QStringList ids;
        // Ids print through their JSON value, so the number 12 and the text 12 both read 12.
        for (int member : group.members)
            ids << servers[member].id.toVariant().toString();
        // A group is labelled with the index's name for its first member, which is why a group of
        // case variants shows the first spelling.
        parts << index.name(group.members.front()) + QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return parts.join(QStringLiteral(" | "));
}

// Row kinds as letters: H header, T top-level tile, N nested tile.
QString rows(const ServerListModel& model) {
    QString kinds;
    for (int at = 0; at < model.rowCount(); ++at)
        kinds += QStringLiteral("HTN")[static_cast<int>(model.row(at).kind)];
    return kinds;
}

} // namespace

class TstCountryGrouping : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Animations::setEnabled(false); }

    // Each row gives catalogue specs, a search query, a selected server spec, the expected groups
    // in describe's form and how many servers the query matches.
    void groupsAndOrder_data() {
        QTest::addColumn<QStringList>("servers");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("groups");
        QTest::addColumn<int>("count");

        QTest::newRow("catalogue order within a group") << QStringList{"3:Spain:c", "1:Spain:a", "2:Spain:b"} << ""
                                                        << ""
                                                        << "Spain[3,1,2]" << 3;
        QTest::newRow("letter case merges, first spelling names")
            << QStringList{"1:germany:a", "2:Germany:b", "3:GERMANY:c"} << ""
            << ""
            << "germany[1,2,3]" << 3;
        // Names sort by UTF-16 code units, so every name starting with a capital comes before any
        // starting in lower case.
        QTest::newRow("code units: upper-case initials first")
            << QStringList{"1:austria", "2:Brazil", "3:Chile", "4:belgium"} << ""
            << ""
            << "Brazil[2] | Chile[3] | austria[1] | belgium[4]" << 4;
        // Servers without a location group under Unknown, which then sorts like any other name.
        QTest::newRow("no location is Unknown, sorted among names")
            << QStringList{"1:-:x", "2:Austria", "3:-:y", "4:brazil", "5:Zambia"} << ""
            << ""
            << "Austria[2] | Unknown[1,3] | Zambia[5] | brazil[4]" << 5;
        QTest::newRow("empty location is Unknown too") << QStringList{"1::x", "2:-:y"} << ""
                                                       << ""
                                                       << "Unknown[1,2]" << 2;
        QTest::newRow("selected location first") << QStringList{"1:Austria", "2:Zambia", "3:Belgium"} << ""
                                                 << "2:Zambia"
                                                 << "Zambia[2] | Austria[1] | Belgium[3]" << 3;
        // Id 9 is not in the catalogue, yet its location, matched ignoring case, still goes first:
        // the pin is by location, not by server.
        QTest::newRow("selected location first, any letter case")
            << QStringList{"1:Austria", "2:zambia", "3:Zambia"} << ""
            << "9:ZAMBIA"
            << "zambia[2,3] | Austria[1]" << 3;
        QTest::newRow("selected without location pins nothing") << QStringList{"1:Austria", "2:-:x"} << ""
                                                                << "2:-:x"
                                                                << "Austria[1] | Unknown[2]" << 2;
        // fra finds France by its location and Germany through the name fra-1; Spain matches
        // neither and is dropped.
        QTest::newRow("search: location of one, name of another")
            << QStringList{"1:Germany:fra-1", "2:France:par-1", "3:Spain:mad-1"} << "fra"
            << ""
            << "France[2] | Germany[1]" << 2;
        QTest::newRow("search ignores letter case") << QStringList{"1:Germany:a", "2:Spain:GERona"} << "gEr"
                                                    << ""
                                                    << "Germany[1] | Spain[2]" << 2;
        QTest::newRow("search: missing name and location count as empty") << QStringList{"1:-:-", "2:-:unk-1"} << "unk"
                                                                          << ""
                                                                          << "Unknown[2]" << 1;
        // Each server's text is searched alone, so bc is not found across ab and cd.
        QTest::newRow("search: a hit never joins one server's text to the next")
            << QStringList{"1:Spain:ab", "2:Chile:cd"} << "bc"
            << ""
            << "" << 0;
        // A line break is an ordinary character: h, newline, e matches inside North, newline,
        // East, ignoring case, while the name h alone does not.
        QTest::newRow("search: line break in query and location")
            << QStringList{"1:North\nEast:x", "2:East:h"} << "h\ne"
            << ""
            << "North\nEast[1]" << 1;
        QTest::newRow("search: nothing found") << QStringList{"1:Germany:a"} << "xyz"
                                               << ""
                                               << "" << 0;
        // The pinned location stays first when the search keeps it, and Chile, which does not
        // match, drops out.
        QTest::newRow("search keeps the pin") << QStringList{"1:Austria:s", "2:Zambia:s", "3:Chile:t"} << "s"
                                              << "2:Zambia"
                                              << "Zambia[2] | Austria[1]" << 2;
        // An empty catalogue gives no groups even with a selection.
        QTest::newRow("empty catalogue") << QStringList{} << ""
                                         << "1:Germany"
                                         << "" << 0;
    }
    void groupsAndOrder() {
        QFETCH(QStringList, servers);
        QFETCH(QString, query);
        QFETCH(QString, selected);
        const std::vector<Server> list = catalogue(servers);
        const ServerSearchIndex index(list);
        QFETCH(QString, groups);
        QFETCH(int, count);
        // The grouping and the count are taken from the same index, so they see the same query.
        QCOMPARE(describe(list, index, groupServers(index, query, selection(selected)).groups), groups);
        QCOMPARE(countMatching(index, query), count);
    }

    // Ids compare by JSON type and value only: the location part (A or B) does not matter, and the
    // number 12 never equals the text 12.
    void sameServerComparesIdsAsSent_data() {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("same");
        QTest::newRow("equal numbers") << "12:A"
                                       << "12:B" << true;
        QTest::newRow("equal texts") << "\"12\":A"
                                     << "\"12\":A" << true;
        QTest::newRow("number is never text") << "12:A"
                                              << "\"12\":A" << false;
        QTest::newRow("no selection") << "12:A"
                                      << "" << false;
    }
    void sameServerComparesIdsAsSent() {
        QFETCH(QString, candidate);
        QFETCH(QString, selected);
        QFETCH(bool, same);
        QCOMPARE(isSameServer(server(candidate), selection(selected)), same);
    }

    // The first grouping opens groups of one and the selected location; a later catalogue opens nothing.
    void firstGroupingDecidesWhatOpens() {
        // Austria has one server while Zambia and Chile have two each; Zambia is the selected
        // location.
        const std::vector<Server> list = catalogue({"1:Austria", "2:Zambia", "3:Zambia", "4:Chile", "5:Chile"});
        ServerListModel loaded(list, selection("2:Zambia"));
        QCOMPARE(rows(loaded), QStringLiteral("HNNTH")); // Zambia open, Austria a tile, Chile closed
        QVERIFY(loaded.isExpanded(0));
        QVERIFY(!loaded.isExpanded(2));

        // A model built empty and given its catalogue later opens no group, though the selected
        // location still sorts first.
        ServerListModel empty({}, selection("2:Zambia"));
        QCOMPARE(rows(empty), QString());
        empty.setCatalogue(list);
        QCOMPARE(rows(empty), QStringLiteral("HTH"));
        QVERIFY(!empty.isExpanded(0));

        // Keys outlive searches that hide their group.
        loaded.setQuery(QStringLiteral("austria"));
        // Only Austria matches, and a one-server group shows as a lone tile.
        QCOMPARE(rows(loaded), QStringLiteral("T"));
        loaded.setQuery(QString());
        // With the search cleared the same groups come back in the same open states.
        QCOMPARE(rows(loaded), QStringLiteral("HNNTH"));
    }

    void toggleOpensAndClosesOnlyHeaders() {
        // Chile's two servers sit under a closed header; Peru alone is a top-level tile.
        ServerListModel model(catalogue({"1:Chile", "2:Chile", "3:Peru"}));
        QCOMPARE(rows(model), QStringLiteral("HT"));
        model.toggleGroup(1); // a tile: nothing
        QCOMPARE(rows(model), QStringLiteral("HT"));
        model.toggleGroup(0);
        QCOMPARE(rows(model), QStringLiteral("HNNT"));
        // Only the last nested row is marked as last in its group, and a header row has no server.
        QVERIFY(model.row(2).lastInGroup && !model.row(1).lastInGroup);
        QCOMPARE(model.serverAt(2)->id.toInt(), 2);
        QVERIFY(!model.serverAt(0));
        model.toggleGroup(0);
        QCOMPARE(rows(model), QStringLiteral("HT"));
    }

    // The selection moves its location to the top and marks its row; the header shows it while closed.
    void selectionMarksRowsAndLocation() {
        ServerListModel model(catalogue({"1:Austria", "2:Zambia:z1", "3:Zambia:z2"}));
        // -1 means no row is marked selected.
        QCOMPARE(model.selectedRow(), -1);
        model.setSelection(selection("3:Zambia"));
        // Row 0 is now the Zambia header, moved to the top by the selection.
        QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(), QStringLiteral("Zambia"));
        QCOMPARE(model.selectedRow(), 0); // closed header of its group
        QVERIFY(model.groupHoldsSelection(0));
        model.toggleGroup(0);
        // Opened, the mark moves from the header to the selected server's own row: header 0, z1 at
        // 1, z2 at 2.
        QCOMPARE(model.selectedRow(), 2);
        QVERIFY(model.isSelected(model.row(2).server) && !model.isSelected(model.row(1).server));
    }

    void countFollowsSearch() {
        ServerListModel model(catalogue({"1:Germany:a", "2:Spain:b", "3:Spain:c"}));
        QCOMPARE(model.totalServerCount(), 3);
        // Search ignores case; SPA keeps Spain's two servers under one closed header, and the
        // total counts matching servers, not rows.
        model.setQuery(QStringLiteral("SPA"));
        QCOMPARE(model.totalServerCount(), 2);
        QCOMPARE(rows(model), QStringLiteral("H"));
    }
};

QTEST_GUILESS_MAIN(TstCountryGrouping)
#include "tst_country_grouping.moc"
