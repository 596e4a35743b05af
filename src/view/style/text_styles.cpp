#include "view/style/text_styles.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

QFont styled(int pixelSize, QFont::Weight weight) {
    QFont font(TextStyles::family());
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace

QString TextStyles::family() {
    static const QString chosen = [] {
        const QString preferred = QStringLiteral("Outfit");
        if (QFontDatabase::families().contains(preferred, Qt::CaseInsensitive))
            return preferred;
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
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
