// Draws the splash's logo and tagline for each prepared screen scale, and the resource file that lists them:
//   korvane_splash_art <output folder>
// The build runs it, so that the client's first frame shows pictures instead of rendering an SVG and text.
#include "view/screens/desktop/splash_art_drawing.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

namespace {

bool write(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

int main(int argc, char* argv[]) {
#ifndef Q_OS_WIN
    // Drawn without a display; on Windows the client's own platform draws the text as the client will.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: korvane_splash_art <output folder>\n", stderr);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(folder.path());
    QString resources = QStringLiteral("<RCC>\n  <qresource prefix=\"/splash\">\n");
    for (const int percent : SplashArt::preparedScales) {
        const qreal ratio = percent / 100.0;
        const QString logo = SplashArt::logoFileName(percent);
        const QString tagline = SplashArt::taglineFileName(percent);
        if (!write(folder.filePath(logo), SplashArt::storedPicture(SplashArt::drawLogo(ratio))) ||
            !write(folder.filePath(tagline),
                   SplashArt::storedPicture(SplashArt::drawTaglineMask(SplashArt::taglineText(), ratio)))) {
            std::fprintf(stderr, "korvane_splash_art: cannot write the pictures into %s\n", argv[1]);
            return 1;
        }
        resources += QStringLiteral("    <file>%1</file>\n    <file>%2</file>\n").arg(logo, tagline);
    }
    resources += QStringLiteral("  </qresource>\n</RCC>\n");
    if (!write(folder.filePath(QStringLiteral("splash_art.qrc")), resources.toUtf8())) {
        std::fprintf(stderr, "korvane_splash_art: cannot write the resource list into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
