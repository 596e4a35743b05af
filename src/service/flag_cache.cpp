/*
 * A process-wide slot holds the installed cache, and initFlagCache fills memory from the disk
 * folder. ensureFlagCached starts a download whose bytes go to memory, then disk, then the
 * flagCached signal, and last the starter's callback. m_inFlight allows one download per URL at a
 * time. m_directory stays empty, so saving is skipped, until initFlagCache finds or makes the
 * folder.
 */
#include "service/flag_cache.h"

#include "platform/file_system.h"

#include <QPointer>
#include <QStringDecoder>

namespace {
std::unique_ptr<FlagCache>& installedCache() {
    // Function-local static: instance() returns null until install() is called, and a later
    // install() destroys the cache it replaces.
    static std::unique_ptr<FlagCache> cache;
    return cache;
}
constexpr auto base64Url = QByteArray::Base64UrlEncoding;
} // namespace

FlagCache::FlagCache(FileSystem& files, Downloader downloader, QObject* parent)
    : QObject(parent), m_files(files), m_downloader(std::move(downloader)) {}

FlagCache* FlagCache::instance() {
    return installedCache().get();
}

void FlagCache::install(std::unique_ptr<FlagCache> cache) {
    installedCache() = std::move(cache);
}

// Base64url has no '/', so any URL becomes a single file name inside the cache folder.
QString FlagCache::urlToFileName(const QString& url) {
    return QString::fromLatin1(url.toUtf8().toBase64(base64Url));
}

std::optional<QString> FlagCache::fileNameToUrl(const QString& fileName) {
    const auto decoded =
        QByteArray::fromBase64Encoding(fileName.toLatin1(), base64Url | QByteArray::AbortOnBase64DecodingErrors);
    // Both an empty name and text that is not valid base64url give nothing.
    if (!decoded || fileName.isEmpty())
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString url = utf8.decode(*decoded);
    // Bytes that are not valid UTF-8, for example a stray file whose name happens to decode, are
    // skipped rather than loaded under a mangled URL.
    if (utf8.hasError())
        return std::nullopt;
    return url;
}

QCoro::Task<> FlagCache::initFlagCache(QString documentsDir) {
    if (documentsDir.isEmpty())
        co_return;
    const QString directory = documentsDir + QStringLiteral("/flag_cache");
    if (!m_files.isDirectory(directory) && !m_files.makePath(directory))
        co_return;
    // Set only once the folder exists. Until then saveToDisk writes nothing.
    m_directory = directory;
    for (const QString& name : m_files.listFiles(directory)) {
        const QString path = directory + QLatin1Char('/') + name;
        // Subfolders and other non-files in the folder are ignored.
        if (!m_files.isFile(path))
            continue;
        const std::optional<QString> url = fileNameToUrl(name);
        if (!url)
            continue;
        const std::optional<QByteArray> bytes = m_files.readFile(path);
        // An empty file is a failed earlier write: leave the flag to be downloaded again.
        if (bytes && !bytes->isEmpty())
            m_images.insert(*url, *bytes);
    }
}

void FlagCache::ensureFlagCached(const QString& url, std::function<void()> onCached) {
    // A cached or in-flight URL returns without calling `onCached`, so only the first caller hears
    // of the result.
    if (m_images.contains(url) || m_inFlight.contains(url))
        return;
    // Marked before the download starts, so a repeat call made while it runs returns early.
    m_inFlight.insert(url);
    download(url, std::move(onCached));
}

QCoro::Task<> FlagCache::download(QString url, std::function<void()> onCached) {
    QPointer<FlagCache> self(this);
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await m_downloader(url);
    } catch (...) {
        bytes.reset();
    }
    if (!self)
        co_return;
    // Cleared on success and on failure alike. A failed URL is then neither cached nor in flight,
    // so the next ensureFlagCached tries again.
    m_inFlight.remove(url);
    if (!bytes)
        co_return;
    m_images.insert(url, *bytes);
    // The in-memory copy is stored before the write, so a failed write only costs the disk copy.
    saveToDisk(url, *bytes);
    emit flagCached(url);
    if (onCached)
        onCached();
}

void FlagCache::saveToDisk(const QString& url, const QByteArray& bytes) {
    if (m_directory.isEmpty())
        return;
    m_files.writeFile(m_directory + QLatin1Char('/') + urlToFileName(url), bytes);
}

std::optional<QByteArray> FlagCache::cachedBytes(const QString& url) const {
    const auto it = m_images.constFind(url);
    if (it == m_images.constEnd())
        return std::nullopt;
    return *it;
}
