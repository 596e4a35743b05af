/*
 * Downloads images by URL and keeps the decoded results in memory. request starts a detached fetch
 * only for a URL that is non-empty and not already cached, failed or in flight. fetch moves that
 * URL into the picture map or the failed set and emits a signal either way. picture() only reads
 * the map. current() returns the registry's cache, creating one on first use.
 */
#include "view/widgets/picture_cache.h"

#include "controller/app_context.h"
#include "core/dependency_registry.h"
#include "core/detached_task.h"

#include <QPointer>

PictureCache::PictureCache(FlagCache::Downloader downloader, QObject* parent)
    : QObject(parent), m_downloader(std::move(downloader)) {}

PictureCache& PictureCache::current() {
    DependencyRegistry* registry = DependencyRegistry::current();
    if (PictureCache* cache = registry ? registry->find<PictureCache>() : nullptr)
        return *cache;
    // Used when no app context or services exist to supply a clock.
    static std::unique_ptr<Clock> fallbackClock = makeSystemClock();
    AppContext* context = AppContext::current();
    Clock& clock = context && context->services ? *context->services->clock : *fallbackClock;
    auto cache = std::make_unique<PictureCache>(makeFlagDownloader(clock));
    // With no registry, one process-wide instance is kept in a function static and reused on later
    // calls.
    if (!registry) {
        static std::unique_ptr<PictureCache> detached = std::move(cache);
        return *detached;
    }
    return registry->put(std::move(cache), true);
}

std::optional<QImage> PictureCache::picture(const QString& url) const {
    const auto found = m_pictures.constFind(url);
    if (found == m_pictures.constEnd())
        return std::nullopt;
    return *found;
}

void PictureCache::request(const QString& url) {
    if (url.isEmpty() || m_pictures.contains(url) || m_failed.contains(url) || m_inFlight.contains(url))
        return;
    m_inFlight.insert(url);
    startDetached("Pictures", fetch(url));
}

QCoro::Task<> PictureCache::fetch(QString url) {
    QPointer<PictureCache> self(this);
    const std::optional<QByteArray> bytes = co_await m_downloader(url);
    // Stops here if the cache was destroyed during the download, before any member is touched.
    if (!self)
        co_return;
    m_inFlight.remove(url);
    QImage image;
    if (bytes && image.loadFromData(*bytes)) {
        m_pictures.insert(url, image);
        emit pictureReady(url);
        co_return;
    }
    // request skips URLs in m_failed, so a failed one is not fetched again.
    m_failed.insert(url);
    emit pictureFailed(url);
}
