// How fast the server lists answer, next to the plainest list Qt offers in the same run: a QListView with uniform
// item sizes over a string model (and, for a keystroke, a QSortFilterProxyModel filtering it). Catalogues of 1,000
// and 10,000 servers, one per location so every server has its row. Timed with the view's update included (layout
// and a full paint offscreen), after a warm-up, list and floor alternated. Prints a table and the lines
// "first_paint_ratio", "keystroke_repaint_ratio" (1,000 rows, list/floor) and "keystroke_ms_10k" (model only).

#include "view/transition/animation_policy.h"
#include "view/screens/servers/server_list_model.h"
#include "view/screens/servers/server_list_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStringListModel>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QSize listSize(720, 640);
const QStringList typing{"s",  "sr",  "srv",  "srv-",  "srv-4",   "srv-42", "srv-4", "srv-", "",  "n",
                         "no", "nor", "nort", "north", "north l", "north",  "no",    "",     "9", "99"};

std::vector<Server> makeCatalogue(int count) {
    static const char* const words[] = {"North", "South", "East", "West", "Upper", "Lower", "New", "Old"};
    std::vector<Server> servers;
    servers.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Server server;
        server.id = i;
        server.vpnCountry = QStringLiteral("%1 Land %2").arg(QLatin1String(words[i % 8])).arg(i);
        server.name = QStringLiteral("srv-%1").arg(i);
        Country country;
        country.icon = QStringLiteral("storage/flags/%1.png").arg(i % 80);
        server.country = country;
        servers.push_back(server);
    }
    return servers;
}

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

double timed(const std::function<void()>& action) {
    QElapsedTimer timer;
    timer.start();
    action();
    return double(timer.nsecsElapsed()) / 1e6;
}

QListView* floorView(QAbstractItemModel& model) {
    auto* view = new QListView;
    view->setUniformItemSizes(true);
    view->setModel(&model);
    return view;
}

// Creating, laying out and painting a list the first time, as a page switch does.
double firstPaint(const std::function<QAbstractItemView*()>& make) {
    QElapsedTimer timer;
    timer.start();
    QAbstractItemView* view = make();
    view->resize(listSize);
    const QPixmap frame = view->grab();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    delete view;
    return frame.isNull() ? -1 : ms;
}

struct Figures {
    double listPaint = 0;
    double floorPaint = 0;
    double listKeystroke = 0;
    double floorKeystroke = 0;
    double modelKeystroke = 0;
};

Figures measure(int count, int rounds) {
    const std::vector<Server> catalogue = makeCatalogue(count);
    const std::optional<Server> selected = catalogue[static_cast<size_t>(count / 2)];
    ServerListModel model(catalogue, selected);
    QStringList names;
    for (const Server& server : catalogue)
        names << server.name.value_or(QString());
    QStringListModel floorModel(names);
    QSortFilterProxyModel floorFilter;
    floorFilter.setSourceModel(&floorModel);
    floorFilter.setFilterCaseSensitivity(Qt::CaseInsensitive);

    Figures figures;
    std::vector<double> listPaints, floorPaints;
    // The first pair warms fonts, style and caches and is not counted.
    for (int run = 0; run <= rounds; ++run) {
        const double list = firstPaint([&] { return new ServerListView(model, ServerListLook::page()); });
        const double plain = firstPaint([&] { return floorView(floorModel); });
        if (run == 0)
            continue;
        listPaints.push_back(list);
        floorPaints.push_back(plain);
    }
    figures.listPaint = median(listPaints);
    figures.floorPaint = median(floorPaints);

    // A keystroke with the shown list brought up to date: filter, lay out, paint.
    ServerListView listView(model, ServerListLook::page());
    listView.resize(listSize);
    QListView* plainView = floorView(floorFilter);
    plainView->resize(listSize);
    listView.grab();
    plainView->grab();
    std::vector<double> listKeys, floorKeys, modelKeys;
    for (int round = 0; round < 3; ++round) {
        for (const QString& query : typing) {
            listKeys.push_back(timed([&] {
                model.setQuery(query);
                listView.doItemsLayout();
                listView.grab();
            }));
            floorKeys.push_back(timed([&] {
                floorFilter.setFilterFixedString(query);
                plainView->doItemsLayout();
                plainView->grab();
            }));
        }
    }
    delete plainView;
    for (int round = 0; round < 5; ++round)
        for (const QString& query : typing)
            modelKeys.push_back(timed([&] { model.setQuery(query); }));
    figures.listKeystroke = median(listKeys);
    figures.floorKeystroke = median(floorKeys);
    figures.modelKeystroke = median(modelKeys);
    return figures;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Animations::setEnabled(false);

    const Figures thousand = measure(1000, 15);
    const Figures tenThousand = measure(10000, 7);

    std::printf("%-52s %10s %10s\n", "medians, ms", "1,000", "10,000");
    std::printf("%-52s %10.3f %10.3f\n", "first paint, server list", thousand.listPaint, tenThousand.listPaint);
    std::printf("%-52s %10.3f %10.3f\n", "first paint, uniform QListView", thousand.floorPaint, tenThousand.floorPaint);
    std::printf("%-52s %10.3f %10.3f\n", "keystroke + repaint, server list", thousand.listKeystroke,
                tenThousand.listKeystroke);
    std::printf("%-52s %10.3f %10.3f\n", "keystroke + repaint, proxy filter + uniform QListView",
                thousand.floorKeystroke, tenThousand.floorKeystroke);
    std::printf("%-52s %10.3f %10.3f\n", "keystroke, model only", thousand.modelKeystroke, tenThousand.modelKeystroke);
    std::printf("first_paint_ratio %.2f\n", thousand.listPaint / thousand.floorPaint);
    std::printf("first_paint_ratio_10k %.2f\n", tenThousand.listPaint / tenThousand.floorPaint);
    std::printf("keystroke_repaint_ratio %.2f\n", thousand.listKeystroke / thousand.floorKeystroke);
    std::printf("keystroke_repaint_ratio_10k %.2f\n", tenThousand.listKeystroke / tenThousand.floorKeystroke);
    std::printf("keystroke_ms_10k %.4f\n", tenThousand.modelKeystroke);
    return 0;
}
