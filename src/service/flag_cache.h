#pragma once
// Flag pictures, fetched at most once per URL and kept for the whole run: in memory (never evicted) and on disk
// in "<documents>/flag_cache", one file per URL named by the URL's base64url text. Start-up loads the disk copy
// in one pass so lists draw without the network. One cache serves the process (instance()); tests install their
// own. Everything runs on the UI thread.

#include "core/clock.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class FileSystem;

class FlagCache : public QObject {
    Q_OBJECT
public:
    /// Fetches a URL's bytes; nothing on any failure.
    using Downloader = std::function<QCoro::Task<std::optional<QByteArray>>(QString url)>;

    FlagCache(FileSystem& files, Downloader downloader, QObject* parent = nullptr);

    static FlagCache* instance();
    static void install(std::unique_ptr<FlagCache> cache);

    /// Remembers "<documentsDir>/flag_cache" (made when missing) and loads every non-empty file in it whose name
    /// decodes to a URL. Never fails: without a usable folder the cache starts empty and stays memory-only.
    QCoro::Task<> initFlagCache(QString documentsDir);

    /// Starts a download unless the URL is cached or already being fetched. Only the caller that starts the
    /// download has `onCached` called, once the bytes are in memory.
    void ensureFlagCached(const QString& url, std::function<void()> onCached = {});

    std::optional<QByteArray> cachedBytes(const QString& url) const;
    bool isCached(const QString& url) const { return m_images.contains(url); }
    bool isInFlight(const QString& url) const { return m_inFlight.contains(url); }

    static QString urlToFileName(const QString& url);
    /// Nothing when the name is not base64url text of UTF-8.
    static std::optional<QString> fileNameToUrl(const QString& fileName);

signals:
    void flagCached(const QString& url);

private:
    QCoro::Task<> download(QString url, std::function<void()> onCached);
    void saveToDisk(const QString& url, const QByteArray& bytes);

    FileSystem& m_files;
    Downloader m_downloader;
    QString m_directory;
    QHash<QString, QByteArray> m_images;
    QSet<QString> m_inFlight;
};

/// Plain HTTP GET with a fresh network access manager; gives up when no answer has started within 5 seconds.
/// Only status 200 gives bytes.
FlagCache::Downloader makeFlagDownloader(Clock& clock);
