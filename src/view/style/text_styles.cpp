/*
 * Builds the client's fonts from one family list plus a pixel size and weight per style.
 */
#include "view/style/text_styles.h"

#include <QFontDatabase>

namespace {

QFont styled(int pixelSize, QFont::Weight weight) {
    QFont font;
    font.setFamilies(TextStyles::families());
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace

QStringList TextStyles::families() {
    // Built once, on the first call: the system's general font is looked up then and kept, so
    // later changes of the system font do not reach this list.
    static const QStringList chosen{QStringLiteral("Outfit"),
                                    QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()};
    return chosen;
}

QFont TextStyles::outfitRegular(int pixelSize) {
    return styled(pixelSize, QFont::Normal);
}

QFont TextStyles::outfitMedium(int pixelSize) {
    return styled(pixelSize, QFont::Medium);
}

QFont TextStyles::outfitBold(int pixelSize) {
    return styled(pixelSize, QFont::Bold);
}
