#include "view/screens/home/duration_text.h"

QString formatDuration(qint64 milliseconds) {
    // A clock set back while connected must not show a negative time.
    const qint64 seconds = qMax<qint64>(0, milliseconds / 1000);
    const qint64 minutes = seconds / 60;
    const qint64 hours = minutes / 60;
    const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return two(hours) + QLatin1Char(':') + two(minutes - 60 * hours) + QLatin1Char(':') + two(seconds - 60 * minutes);
}
