#pragma once
// The flag emoji shown for a country when no flag picture is at hand. One table serves every screen.

#include <QString>

/// Looks the lower-cased name up exactly (no trimming, no partial match); unknown names give the globe "🌐".
QString countryToEmoji(const QString& name);
