#pragma once
// What the build's drawing tools share: reading an SVG, drawing it into a transparent picture of a given size,
// and writing the files (pictures, resource lists) they leave for the build. Each tool adds only its own sizes
// and file layout.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

class QSvgRenderer;

namespace SvgArt {
/// The SVG in `file`, or nothing when it cannot be read (the reason is on stderr, after `tool`).
std::unique_ptr<QSvgRenderer> open(const char* tool, const QString& file);
/// The whole SVG scaled to `size`, antialiased, on a transparent ground.
QImage draw(QSvgRenderer& renderer, const QSize& size);
/// The picture as PNG file content.
QByteArray png(const QImage& image);
/// Writes `content` to `path`, making its folder first; false (with the reason on stderr, after `tool`) when it
/// cannot.
bool write(const char* tool, const QString& path, const QByteArray& content);

/// A Qt resource list (.qrc) of the files a tool wrote, under one prefix.
class ResourceList {
public:
    explicit ResourceList(const QString& prefix);
    void add(const QString& path);
    QByteArray text() const;

private:
    QString m_text;
};
} // namespace SvgArt
