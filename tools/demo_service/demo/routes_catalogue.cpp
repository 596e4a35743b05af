// Read-only answers from the seed: servers, products, app settings, pictures and pages; and the IP lookup.

#include "demo/service_context.h"

#include <QFile>
#include <QtDebug>

// The flags are drawn into a resource at build time; in a static library its registration must be asked for.
static void registerFlagPictures() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, which is why this function sits outside
    // demo.
    Q_INIT_RESOURCE(flag_pictures);
}

namespace demo {
namespace {

constexpr int kDefaultPerPage = 15;
// per_page defaults to 15 and is capped at 1000.
constexpr int kMaxPerPage = 1000;

// A zero, negative, missing or non-numeric value gives the fallback: "abc" falls back and "3"
// gives 3.
int queryInt(const HttpRequest& request, const QString& key, int fallback) {
    bool ok = false;
    const int value = request.query.queryItemValue(key).toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

// With 40 servers, per_page=15 and page=3, the slice starts at index 30 and holds 10 items, and
// total_pages is (40+14)/15 = 3. A page past the end gives an empty data array with 200. The start
// index is computed in qsizetype, so a large page times perPage does not overflow int.
HttpReply servers(const ServiceContext& context, const HttpRequest& request) {
    const int perPage = qMin(queryInt(request, "per_page", kDefaultPerPage), kMaxPerPage);
    const int page = queryInt(request, "page", 1);
    const auto total = static_cast<int>(context.seed.servers.size());
    QJsonArray slice;
    for (qsizetype i = qsizetype(page - 1) * perPage; i < total && slice.size() < perPage; ++i)
        slice.append(context.seed.servers.at(i));
    const QJsonObject pagination{{"total_items", total},
                                 {"items_per_page", perPage},
                                 {"current_page", page},
                                 {"total_pages", (total + perPage - 1) / perPage}};
    return HttpReply::json(200, {{"status", "success"},
                                 {"message", "Servers retrieved"},
                                 {"pagination", pagination},
                                 {"data", expandBase(slice, baseUrlOf(request))}});
}

QString htmlEscaped(const QString& text) {
    return text.toHtmlEscaped();
}

HttpReply page(const ServiceContext& context, const QString& slug) {
    const auto found = context.seed.pages.constFind(slug);
    if (found == context.seed.pages.constEnd())
        return HttpReply::notFound();
    // Title and text are escaped before substitution, so seed text with < or & keeps the markup
    // intact. %1 is replaced in both places.
    const QString html = QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                                        "<body><h1>%1</h1><p>%2</p></body></html>")
                             .arg(htmlEscaped(found->title), htmlEscaped(found->text));
    return HttpReply::bytes("text/html; charset=utf-8", html.toUtf8());
}

QString callerAddress(const ServiceContext& context, const HttpRequest& request) {
    if (!context.publicAddress.isEmpty())
        return context.publicAddress;
    bool isV4 = false;
    const quint32 v4 = request.remoteAddress.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : request.remoteAddress.toString();
}

} // namespace

void addCatalogueRoutes(Router& router, ServiceContext& context) {
    router.add("GET", "api/servers",
               [&context](const HttpRequest& request, const QStringList&) { return servers(context, request); });
    router.add("GET", "api/app-settings", [&context](const HttpRequest& request, const QStringList&) {
        return HttpReply::success(expandBase(context.seed.appSettings, baseUrlOf(request)),
                                  QStringLiteral("Settings retrieved"));
    });
    router.add("GET", "api/products", [&context](const HttpRequest& request, const QStringList&) {
        return HttpReply::success(expandBase(context.seed.products, baseUrlOf(request)),
                                  QStringLiteral("Products retrieved"));
    });
    // Each striped PNG is built once when routes are added, and each handler captures its own
    // bytes by value.
    for (auto it = context.seed.images.constBegin(); it != context.seed.images.constEnd(); ++it) {
        const QByteArray png = stripedPng(it->colours, it->direction);
        router.add("GET", it.key(),
                   [png](const HttpRequest&, const QStringList&) { return HttpReply::bytes("image/png", png); });
    }
    // Called before the loop so the resource the pictures come from is registered when they are
    // opened.
    registerFlagPictures();
    for (auto it = context.seed.pictures.constBegin(); it != context.seed.pictures.constEnd(); ++it) {
        QFile picture(it.value());
        // A missing picture is logged and skipped, so its path answers 404 and startup goes on.
        if (!picture.open(QIODevice::ReadOnly)) {
            qWarning().noquote() << "[Demo] Picture missing from the build:" << it.value();
            continue;
        }
        const QByteArray png = picture.readAll();
        router.add("GET", it.key(),
                   [png](const HttpRequest&, const QStringList&) { return HttpReply::bytes("image/png", png); });
    }
    router.add("GET", "page/{}",
               [&context](const HttpRequest&, const QStringList& captures) { return page(context, captures.at(0)); });
    // The reply is a bare {"query": address}, without the status/message/data envelope.
    router.add("GET", "ip", [&context](const HttpRequest& request, const QStringList&) {
        return HttpReply::json(200, {{"query", callerAddress(context, request)}});
    });
}

} // namespace demo
