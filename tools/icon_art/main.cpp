// Draws the client's icons and logos from their SVGs at the prepared sizes, and the two resource files that list
// them (icon_art.qrc up to the sizes of a window at 100 % scale, icon_art_large.qrc the larger ones):
//   korvane_icon_art <assets folder> <output folder>
// The build runs it, so that the client itself needs no SVG renderer.
#include "svg_art/svg_art.h"
#include "view/style/prepared_art.h"

#include <QDir>
#include <QGuiApplication>
#include <QSvgRenderer>

#include <cstdio>

namespace {

using PreparedArt::Kind;
constexpr const char* kTool = "korvane_icon_art";

struct Resources {
    SvgArt::ResourceList normalScale{QStringLiteral("/")};
    SvgArt::ResourceList larger{QStringLiteral("/")};
};

// Draws every SVG of `source` at each of `sizes`; false when one cannot be read or written.
template <typename Sizes>
bool drawAll(Kind kind, const QDir& source, const Sizes& sizes, const QDir& output, Resources& resources) {
    for (const QString& file : source.entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name)) {
        const std::unique_ptr<QSvgRenderer> renderer = SvgArt::open(kTool, source.filePath(file));
        if (!renderer)
            return false;
        const QString name = file.chopped(4);
        const QSizeF natural = renderer->defaultSize();
        for (const int pixels : sizes) {
            const QSize size(kind == Kind::icon ? pixels : qRound(pixels * natural.width() / natural.height()), pixels);
            const QString path = PreparedArt::resourcePath(kind, name, pixels).mid(2); // without ":/"
            if (!SvgArt::write(kTool, output.filePath(path), PreparedArt::stored(kind, SvgArt::draw(*renderer, size))))
                return false;
            (pixels <= PreparedArt::largestAtNormalScale ? resources.normalScale : resources.larger).add(path);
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
    Resources resources;
    if (!drawAll(Kind::icon, QDir(assets.filePath(QStringLiteral("icons"))), PreparedArt::iconSides, output,
                 resources) ||
        !drawAll(Kind::logo, QDir(assets.filePath(QStringLiteral("images"))), PreparedArt::logoHeights, output,
                 resources))
        return 1;
    return SvgArt::write(kTool, output.filePath(QStringLiteral("icon_art.qrc")), resources.normalScale.text()) &&
                   SvgArt::write(kTool, output.filePath(QStringLiteral("icon_art_large.qrc")), resources.larger.text())
               ? 0
               : 1;
}
