#pragma once
// The text styles of the client: the family "Outfit" when it is installed, else the system's sans-serif, at
// weights 400, 500 and 700. Sizes are in logical pixels so that the system's text scaling does not apply.

#include <QFont>

namespace TextStyles {
QString family();
QFont outfitRegular(int pixelSize = 16);
QFont outfitMedium(int pixelSize = 16);
QFont outfitBold(int pixelSize = 16);
} // namespace TextStyles
