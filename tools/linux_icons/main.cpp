// Build step: draws the application icon from its SVG as PNG pictures for the freedesktop icon theme, one per
// usual size, at <target>/<size>x<size>/apps/<name>.png.
// Usage: korvane_linux_icons <source.svg> <target folder> <name>
#include "svg_art/svg_art.h"

#include <QDir>
#include <QGuiApplication>
#include <QSvgRenderer>

#include <cstdio>

namespace {
constexpr const char* kTool = "korvane_linux_icons";
} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: korvane_linux_icons <source.svg> <target folder> <name>\n");
        return 2;
    }
    const std::unique_ptr<QSvgRenderer> renderer = SvgArt::open(kTool, QString::fromLocal8Bit(argv[1]));
    if (!renderer)
        return 1;
    const QDir target(QString::fromLocal8Bit(argv[2]));
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QString path = target.filePath(QStringLiteral("%1x%1/apps/%2.png").arg(size).arg(name));
        if (!SvgArt::write(kTool, path, SvgArt::png(SvgArt::draw(*renderer, QSize(size, size)))))
            return 1;
    }
    return 0;
}
