/*
 * Escapes paths and lines for generated batch files. quoted wraps the text in double quotes and
 * doubles percent signs; escaped tracks whether it is inside quotes, character by character.
 */
#include "service/wireguard/batch_quoting.h"

namespace BatchQuoting {

QString quoted(const QString& path) {
    QString doubled = path;
    doubled.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

QString escaped(const QString& line) {
    static const QString special = QStringLiteral("^&|<>()");
    QString result;
    bool inQuotes = false;
    for (const QChar c : line) {
        // Each double quote flips the state, so "a&b" stays as it is while a&b becomes a^&b.
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        if (c == QLatin1Char('%'))
            result += QLatin1Char('%');
        else if (!inQuotes && special.contains(c))
            result += QLatin1Char('^');
        result += c;
    }
    return result;
}

} // namespace BatchQuoting
