// Draws the vendored flag pictures (seed/flags/*.svg, from the flag-icons package, MIT: seed/flags/LICENSE) as PNG
// files, and the resource list of them:
//   korvane_flag_pictures <output folder> <svg file>...
// The build runs it, so the demo service serves plain PNGs and neither it nor the client renders SVG at run time.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {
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
    QDir().mkpath(folder.filePath(QStringLiteral("flags")));
    QString resources = QStringLiteral("<RCC>\n  <qresource prefix=\"/demo_service/pictures\">\n");
    for (int i = 2; i < argc; ++i) {
        const QString source = QString::fromLocal8Bit(argv[i]);
        QSvgRenderer renderer(source);
        if (!renderer.isValid()) {
            std::fprintf(stderr, "korvane_flag_pictures: %s is not a picture\n", argv[i]);
            return 1;
        }
        QImage picture(kPictureSize, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        const QString name = QStringLiteral("flags/%1.png").arg(QFileInfo(source).completeBaseName());
        if (!picture.save(folder.filePath(name), "PNG")) {
            std::fprintf(stderr, "korvane_flag_pictures: cannot write %s\n", qPrintable(folder.filePath(name)));
            return 1;
        }
        resources += QStringLiteral("    <file>%1</file>\n").arg(name);
    }
    resources += QStringLiteral("  </qresource>\n</RCC>\n");
    QFile list(folder.filePath(QStringLiteral("flag_pictures.qrc")));
    if (!list.open(QIODevice::WriteOnly) || list.write(resources.toUtf8()) < 0) {
        std::fprintf(stderr, "korvane_flag_pictures: cannot write the resource list into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
