/*
 * Builds the client's fonts, each in one shared family at a given pixel size and weight.
 */
#include "utils/my_font.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

QFont styled(int pixelSize, QFont::Weight weight) {
    QFont font(MyFont::family());
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace

QString MyFont::family() {
    // Chosen once per process: Outfit when the font database lists it in any letter case, else the
    // system's general font family; fonts added later are not seen.
    static const QString chosen = [] {
        const QString preferred = QStringLiteral("Outfit");
        if (QFontDatabase::families().contains(preferred, Qt::CaseInsensitive))
            return preferred;
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return chosen;
}

QFont MyFont::outfitRegular(int pixelSize) {
    return styled(pixelSize, QFont::Normal);
}

QFont MyFont::outfitMedium(int pixelSize) {
    return styled(pixelSize, QFont::Medium);
}

QFont MyFont::outfitBold(int pixelSize) {
    return styled(pixelSize, QFont::Bold);
}
