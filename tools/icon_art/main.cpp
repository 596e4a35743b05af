// Draws the client's icons and logos from their SVGs at the prepared sizes, and the resource file that lists them:
//   korvane_icon_art <assets folder> <output folder>
// The build runs it, so that the client itself needs no SVG renderer.
#include "view/style/prepared_art.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {

using PreparedArt::Kind;

bool write(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QImage draw(QSvgRenderer& renderer, const QSize& pixels) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return image;
}

// Draws every SVG of `source` at each of `sizes`; false when one cannot be read or written.
template <typename Sizes>
bool drawAll(Kind kind, const QDir& source, const Sizes& sizes, const QDir& output, QString& resources) {
    for (const QString& file : source.entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name)) {
        QSvgRenderer renderer(source.filePath(file));
        if (!renderer.isValid()) {
            std::fprintf(stderr, "korvane_icon_art: %s is not a readable SVG\n", qPrintable(source.filePath(file)));
            return false;
        }
        const QString name = file.chopped(4);
        const QSizeF natural = renderer.defaultSize();
        for (const int pixels : sizes) {
            const QSize size(kind == Kind::icon ? pixels : qRound(pixels * natural.width() / natural.height()), pixels);
            const QString path = PreparedArt::resourcePath(kind, name, pixels).mid(2); // without ":/"
            if (!write(output.filePath(path), PreparedArt::stored(kind, draw(renderer, size)))) {
                std::fprintf(stderr, "korvane_icon_art: cannot write %s\n", qPrintable(output.filePath(path)));
                return false;
            }
            resources += QStringLiteral("    <file>%1</file>\n").arg(path);
        }
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    // No display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fputs("usage: korvane_icon_art <assets folder> <output folder>\n", stderr);
        return 2;
    }
    const QDir assets(QString::fromLocal8Bit(argv[1]));
    const QDir output(QString::fromLocal8Bit(argv[2]));
    QString resources = QStringLiteral("<RCC>\n  <qresource prefix=\"/\">\n");
    if (!drawAll(Kind::icon, QDir(assets.filePath(QStringLiteral("icons"))), PreparedArt::iconSides, output,
                 resources) ||
        !drawAll(Kind::logo, QDir(assets.filePath(QStringLiteral("images"))), PreparedArt::logoHeights, output,
                 resources))
        return 1;
    resources += QStringLiteral("  </qresource>\n</RCC>\n");
    if (!write(output.filePath(QStringLiteral("icon_art.qrc")), resources.toUtf8())) {
        std::fputs("korvane_icon_art: cannot write the resource list\n", stderr);
        return 1;
    }
    return 0;
}
