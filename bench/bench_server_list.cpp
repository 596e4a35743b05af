// How fast the server lists answer: a generated catalogue of 1000 servers in 80 locations through the list model
// (build, one keystroke of search: filter, group and sort) and the list's first paint offscreen, next to a bare
// QListView over the same number of rows in the same run. Goals: a keystroke under 0.5 ms, a first paint within
// twice the bare list's. Prints a table, then "keystroke_ms <median>" and "first_paint_ratio <list/bare>".

#include "view/transition/animation_policy.h"
#include "view/screens/servers/server_list_model.h"
#include "view/screens/servers/server_list_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QStringListModel>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int serverCount = 1000;
constexpr int locationCount = 80;
const QSize listSize(720, 640);

std::vector<Server> makeCatalogue() {
    static const char* const words[] = {"North", "South", "East", "West", "Upper", "Lower", "New", "Old"};
    std::vector<Server> servers;
    servers.reserve(serverCount);
    for (int i = 0; i < serverCount; ++i) {
        const int location = (i * 37) % locationCount; // members spread through the catalogue
        Server server;
        server.id = i;
        server.vpnCountry = QStringLiteral("%1 Land %2").arg(QLatin1String(words[location % 8])).arg(location);
        server.name = QStringLiteral("srv-%1-%2").arg(location).arg(i);
        Country country;
        country.icon = QStringLiteral("storage/flags/%1.png").arg(location);
        server.country = country;
        servers.push_back(server);
    }
    return servers;
}

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

std::vector<double> timeRuns(int runs, const std::function<void()>& action) {
    std::vector<double> samples;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        action();
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return samples;
}

void openEveryGroup(ServerListModel& model) {
    for (int row = model.rowCount() - 1; row >= 0; --row) {
        if (model.row(row).kind == ServerListRow::Kind::Header && !model.isExpanded(model.row(row).group))
            model.toggleGroup(row);
    }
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

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Animations::setEnabled(false);

    const std::vector<Server> catalogue = makeCatalogue();
    const std::optional<Server> selected = catalogue[500];

    const double build = median(timeRuns(30, [&] { ServerListModel model(catalogue, selected); }));

    ServerListModel model(catalogue, selected);
    const QStringList typing{"s",  "sr",  "srv",  "srv-",  "srv-4",   "srv-42", "srv-4", "srv-", "",  "n",
                             "no", "nor", "nort", "north", "north l", "north",  "no",    "",     "9", "99"};
    std::vector<double> keystrokes;
    for (int round = 0; round < 10; ++round) {
        for (const QString& query : typing) {
            QElapsedTimer timer;
            timer.start();
            model.setQuery(query);
            keystrokes.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    const double keystroke = median(keystrokes);

    // The same rows in both lists: every group open, so every server has its row.
    model.setQuery(QString());
    openEveryGroup(model);
    QStringList names;
    for (const Server& server : catalogue)
        names << server.name.value_or(QString());
    QStringListModel bareModel(names);

    // Warm both up once (fonts, style), then alternate so neither gets the quieter moments.
    firstPaint([&] { return new ServerListView(model, ServerListLook::page()); });
    firstPaint([&] {
        auto* bare = new QListView;
        bare->setModel(&bareModel);
        return bare;
    });
    std::vector<double> listPaints;
    std::vector<double> barePaints;
    for (int run = 0; run < 15; ++run) {
        listPaints.push_back(firstPaint([&] { return new ServerListView(model, ServerListLook::page()); }));
        barePaints.push_back(firstPaint([&] {
            auto* bare = new QListView;
            bare->setModel(&bareModel);
            return bare;
        }));
    }
    const double listPaint = median(listPaints);
    const double barePaint = median(barePaints);

    std::printf("%-44s %10s\n", "step (medians)", "ms");
    std::printf("%-44s %10.3f\n", "model build, 1000 servers / 80 locations", build);
    std::printf("%-44s %10.3f\n", "keystroke (filter, group, sort)", keystroke);
    std::printf("%-44s %10.3f\n", "first paint, server list (rows)", listPaint);
    std::printf("%-44s %10.3f\n", "first paint, bare QListView (rows)", barePaint);
    std::printf("rows: %d in the server list, %d in the bare list\n", model.rowCount(), int(names.size()));
    std::printf("keystroke_ms %.4f\n", keystroke);
    std::printf("first_paint_ratio %.2f\n", listPaint / barePaint);
    return 0;
}
