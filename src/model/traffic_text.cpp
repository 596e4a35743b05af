/*
 * Formats an elapsed time and a byte count as short display texts.
 */
#include "model/traffic_text.h"

#include <algorithm>

namespace TrafficText {

QString duration(qint64 elapsedMs) {
    // Milliseconds are cut to whole seconds: 3723999 ms gives 3723 s, which reads "01:02:03".
    const qint64 seconds = std::max<qint64>(elapsedMs, 0) / 1000;
    const auto twoDigits = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return twoDigits(seconds / 3600) + QLatin1Char(':') + twoDigits(seconds / 60 % 60) + QLatin1Char(':') +
           twoDigits(seconds % 60);
}

// Each unit starts at 1024 times the one before, so 1536 gives "1.5KB". A negative count falls
// into the first branch and reads as, for example, "-5B".
QString bytes(qint64 count) {
    const auto value = static_cast<double>(count);
    if (count < 1024)
        return QString::number(count) + QStringLiteral("B");
    if (count < 1048576)
        return QString::number(value / 1024.0, 'f', 1) + QStringLiteral("KB");
    if (count < 1073741824)
        return QString::number(value / 1048576.0, 'f', 1) + QStringLiteral("MB");
    return QString::number(value / 1073741824.0, 'f', 2) + QStringLiteral("GB");
}

} // namespace TrafficText
