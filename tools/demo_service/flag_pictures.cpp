// Draws the vendored flag pictures (seed/flags/*.svg, from the flag-icons package, MIT: seed/flags/LICENSE) as PNG
// files, and the resource list of them:
//   korvane_flag_pictures <output folder> <svg file>...
// The build runs it, so the demo service serves plain PNGs and neither it nor the client renders SVG at run time.
#include "svg_art/svg_art.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSvgRenderer>

#include <cstdio>

namespace {
constexpr const char* kTool = "korvane_flag_pictures";
// 4:3 like the source pictures, large enough for the client's biggest flag on a 2x screen.
constexpr QSize kPictureSize{96, 72};
} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc < 3) {
        std::fputs("usage: korvane_flag_pictures <output folder> <svg file>...\n", stderr);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    SvgArt::ResourceList resources(QStringLiteral("/demo_service/pictures"));
    for (int i = 2; i < argc; ++i) {
        const QString source = QString::fromLocal8Bit(argv[i]);
        const std::unique_ptr<QSvgRenderer> renderer = SvgArt::open(kTool, source);
        if (!renderer)
            return 1;
        const QString name = QStringLiteral("flags/%1.png").arg(QFileInfo(source).completeBaseName());
        if (!SvgArt::write(kTool, folder.filePath(name), SvgArt::png(SvgArt::draw(*renderer, kPictureSize))))
            return 1;
        resources.add(name);
    }
    return SvgArt::write(kTool, folder.filePath(QStringLiteral("flag_pictures.qrc")), resources.text()) ? 0 : 1;
}
