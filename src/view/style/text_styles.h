#pragma once
// The text styles of the client: the family "Outfit" when it is installed, else the system's sans-serif, at
// weights 400, 500 and 700. Sizes are in logical pixels so that the system's text scaling does not apply.

#include <QFont>
#include <QStringList>

namespace TextStyles {
/// "Outfit" first, the system's family after it: the font matcher takes the first one installed when text is first
/// drawn, so start-up never lists the installed fonts (a full font scan) before it has text to show.
QStringList families();
QFont outfitRegular(int pixelSize = 16);
QFont outfitMedium(int pixelSize = 16);
QFont outfitBold(int pixelSize = 16);
} // namespace TextStyles
