#include "platform/windows/tray_icon_image.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace wincore {

namespace {

constexpr BYTE pngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The icon format version CreateIconFromResourceEx expects.
constexpr DWORD iconFormatVersion = 0x00030000;

std::vector<BYTE> readFile(const std::wstring& path) {
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool isPng(const std::vector<BYTE>& bytes) {
    return bytes.size() > sizeof pngSignature &&
           std::equal(std::begin(pngSignature), std::end(pngSignature), bytes.begin());
}

} // namespace

HICON loadIconFile(const std::wstring& path, int size) {
    if (path.empty())
        return nullptr;
    // LoadImageW reads only icon files; a bare PNG goes through the icon resource reader, which accepts PNG.
    std::vector<BYTE> bytes = readFile(path);
    if (isPng(bytes))
        return CreateIconFromResourceEx(bytes.data(), static_cast<DWORD>(bytes.size()), TRUE, iconFormatVersion, size,
                                        size, LR_DEFAULTCOLOR);
    return static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE));
}

} // namespace wincore
