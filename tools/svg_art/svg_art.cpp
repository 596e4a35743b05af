/*
 * Helpers shared by the build's drawing tools. open loads an SVG and names the failing tool on
 * stderr, draw renders into a transparent premultiplied ARGB image, png encodes in memory, and
 * write creates the parent folder before writing. ResourceList accumulates .qrc text; text appends
 * the closing tags to a copy, so add may still follow a call to text.
 */
#include "svg_art/svg_art.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace SvgArt {

std::unique_ptr<QSvgRenderer> open(const char* tool, const QString& file) {
    auto renderer = std::make_unique<QSvgRenderer>(file);
    if (!renderer->isValid()) {
        std::fprintf(stderr, "%s: %s is not a readable SVG\n", tool, qPrintable(file));
        return nullptr;
    }
    return renderer;
}

QImage draw(QSvgRenderer& renderer, const QSize& size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are uninitialised, so without this fill the SVG's transparent parts
    // would show leftover memory.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    // Ending the painter finishes all drawing before the image is copied out.
    painter.end();
    return image;
}

QByteArray png(const QImage& image) {
    QByteArray content;
    QBuffer buffer(&content);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return content;
}

bool write(const char* tool, const QString& path, const QByteArray& content) {
    // The result of mkpath is not checked; a folder that could not be made shows up as the open
    // failure below.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, qPrintable(path));
        return false;
    }
    return true;
}

ResourceList::ResourceList(const QString& prefix)
    : m_text(QStringLiteral("<RCC>\n  <qresource prefix=\"%1\">\n").arg(prefix)) {}

void ResourceList::add(const QString& path) {
    m_text += QStringLiteral("    <file>%1</file>\n").arg(path);
}

QByteArray ResourceList::text() const {
    return (m_text + QStringLiteral("  </qresource>\n</RCC>\n")).toUtf8();
}

} // namespace SvgArt
