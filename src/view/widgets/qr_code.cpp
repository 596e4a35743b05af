/*
 * Text is encoded with libqrencode into a square grid of dark and light modules, and that grid is
 * painted with a white border into an image.
 */
#include "view/widgets/qr_code.h"

#include <QPainter>

#include <qrencode.h>

#include <algorithm>
#include <memory>

std::optional<QrCode> QrCode::encode(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    if (utf8.isEmpty())
        return std::nullopt;
    // Medium error correction: what authenticator apps expect to scan comfortably from a screen.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    if (!code)
        return std::nullopt;
    const int size = code->width;
    std::vector<bool> dark(static_cast<size_t>(size * size));
    for (int i = 0; i < size * size; ++i)
        dark[static_cast<size_t>(i)] = (code->data[i] & 1) != 0;
    return QrCode(size, std::move(dark));
}

QImage QrCode::toImage(int side) const {
    const int modules = m_size + 2 * quietZone;
    // Whole pixels per module: a 21-module code is 29 with the quiet zone, so side 200 gives scale
    // 6 and a 174-pixel image; below 29 the scale stays 1.
    const int scale = std::max(1, side / modules);
    QImage image(modules * scale, modules * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < m_size; ++y) {
        for (int x = 0; x < m_size; ++x) {
            if (isDark(x, y))
                painter.fillRect((x + quietZone) * scale, (y + quietZone) * scale, scale, scale, Qt::black);
        }
    }
    return image;
}
