// Build step: draws the application icon from its SVG into an .ico with the sizes 16, 24, 32, 48, 64, 128 and 256,
// each image stored as PNG (which Windows reads for every size since Vista); or, for a .png target, the 256 px
// picture alone (the toasts' picture).
// Usage: korvane_icon_maker <source.svg> <target.ico|target.png>
#include "svg_art/svg_art.h"

#include <QGuiApplication>
#include <QSvgRenderer>
#include <QtEndian>

#include <array>
#include <cstdio>

namespace {

constexpr std::array<int, 7> iconSizes{16, 24, 32, 48, 64, 128, 256};

constexpr const char* kTool = "korvane_icon_maker";

QByteArray pngOf(QSvgRenderer& renderer, int size) {
    return SvgArt::png(SvgArt::draw(renderer, QSize(size, size)));
}

void appendLittle16(QByteArray& out, quint16 value) {
    const quint16 little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&little), sizeof little);
}

void appendLittle32(QByteArray& out, quint32 value) {
    const quint32 little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&little), sizeof little);
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fputs("usage: korvane_icon_maker <source.svg> <target.ico|target.png>\n", stderr);
        return 2;
    }
    const std::unique_ptr<QSvgRenderer> source = SvgArt::open(kTool, QString::fromLocal8Bit(argv[1]));
    if (!source)
        return 1;
    QSvgRenderer& renderer = *source;
    const QString targetPath = QString::fromLocal8Bit(argv[2]);
    if (targetPath.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return SvgArt::write(kTool, targetPath, pngOf(renderer, iconSizes.back())) ? 0 : 1;

    QList<QByteArray> images;
    for (int size : iconSizes)
        images.append(pngOf(renderer, size));

    QByteArray ico;
    appendLittle16(ico, 0); // reserved
    appendLittle16(ico, 1); // icon
    appendLittle16(ico, static_cast<quint16>(images.size()));
    quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int size = iconSizes[static_cast<size_t>(i)];
        ico.append(static_cast<char>(size >= 256 ? 0 : size)); // 0 stands for 256
        ico.append(static_cast<char>(size >= 256 ? 0 : size));
        ico.append('\0'); // no palette
        ico.append('\0');
        appendLittle16(ico, 1);  // colour planes
        appendLittle16(ico, 32); // bits per pixel
        appendLittle32(ico, static_cast<quint32>(images[i].size()));
        appendLittle32(ico, offset);
        offset += static_cast<quint32>(images[i].size());
    }
    for (const QByteArray& image : images)
        ico.append(image);

    return SvgArt::write(kTool, targetPath, ico) ? 0 : 1;
}
