#pragma once
// A text turned into QR code modules (libqrencode), and the modules drawn as a picture.

#include <QImage>
#include <QString>

#include <optional>
#include <vector>

class QrCode {
public:
    /// Nothing when the text cannot be encoded (empty, or too long for any QR version).
    static std::optional<QrCode> encode(const QString& text);

    /// Modules per side, without the quiet zone.
    int size() const { return m_size; }
    bool isDark(int x, int y) const { return m_dark[static_cast<size_t>(y * m_size + x)]; }

    /// Black modules on white with the standard four-module quiet zone, scaled to whole pixels per module so
    /// that a scanner sees square modules; the picture is at most `side` wide and never smaller than one pixel
    /// per module.
    QImage toImage(int side) const;

    static constexpr int quietZone = 4;

private:
    QrCode(int size, std::vector<bool> dark) : m_size(size), m_dark(std::move(dark)) {}
    int m_size = 0;
    std::vector<bool> m_dark;
};
