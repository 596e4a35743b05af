#pragma once
// Pictures shown from the web (profile photos, product pictures, notification pictures): each address fetched
// at most once per run and kept in memory, decoded. A picture that cannot be fetched or decoded is remembered
// as failed, so the page shows its stand-in and does not ask again. One cache per registry.

#include "service/flag_cache.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>

class PictureCache : public QObject {
    Q_OBJECT
public:
    explicit PictureCache(FlagCache::Downloader downloader, QObject* parent = nullptr);

    /// The cache of the current registry, made there on first use with the process's clock.
    static PictureCache& current();

    std::optional<QImage> picture(const QString& url) const;
    /// Starts fetching `url` unless it is known or on its way; pictureReady or pictureFailed follows.
    void request(const QString& url);

signals:
    void pictureReady(const QString& url);
    void pictureFailed(const QString& url);

private:
    QCoro::Task<> fetch(QString url);

    FlagCache::Downloader m_downloader;
    QHash<QString, QImage> m_pictures;
    QSet<QString> m_failed;
    QSet<QString> m_inFlight;
};
