#include "model/json_fields.h"

#include <QJsonDocument>

namespace JsonFields {

namespace {

// Reads exactly `count` digits at `pos`; -1 when they are not all digits.
int digits(QStringView text, qsizetype& pos, int count) {
    if (pos + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[pos + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    pos += count;
    return value;
}

bool skip(QStringView text, qsizetype& pos, QChar c) {
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// The zone designator at `pos`: "Z" or "+HH", "+HH:MM", "+HHMM" (also after one blank); seconds east of UTC.
std::optional<int> zoneOffset(QStringView text, qsizetype& pos) {
    skip(text, pos, u' ');
    if (skip(text, pos, u'Z') || skip(text, pos, u'z'))
        return 0;
    if (pos >= text.size() || (text[pos] != u'+' && text[pos] != u'-'))
        return std::nullopt;
    const int sign = text[pos++] == u'-' ? -1 : 1;
    const int hours = digits(text, pos, 2);
    int minutes = 0;
    if (pos < text.size()) {
        skip(text, pos, u':');
        minutes = digits(text, pos, 2);
    }
    if (hours < 0 || minutes < 0)
        return std::nullopt;
    return sign * (hours * 3600 + minutes * 60);
}

// A wall-clock time without a zone, in the local zone. One that the zone skips (a daylight-saving gap) does not
// exist as a local time and would be written back as ""; it is moved forward by the gap, as a clock moved on
// that night shows it, so that every accepted text reads back the same after it is written.
QDateTime localDateTime(QDate date, QTime time) {
    const QDateTime local(date, time, Qt::LocalTime);
    if (local.isValid())
        return local;
    const QDateTime asUtc(date, time, Qt::UTC);
    const int offsetBefore = asUtc.addDays(-1).toLocalTime().offsetFromUtc();
    return asUtc.addSecs(-offsetBefore).toLocalTime();
}

} // namespace

std::optional<QDateTime> parseDate(QStringView text) {
    qsizetype pos = 0;
    const int year = digits(text, pos, 4);
    skip(text, pos, u'-');
    const int month = digits(text, pos, 2);
    skip(text, pos, u'-');
    const int day = digits(text, pos, 2);
    const QDate date(year, month, day);
    if (year < 0 || month < 0 || day < 0 || !date.isValid())
        return std::nullopt;
    if (pos == text.size())
        return localDateTime(date, QTime(0, 0));
    if (!skip(text, pos, u'T') && !skip(text, pos, u't') && !skip(text, pos, u' '))
        return std::nullopt;

    const int hour = digits(text, pos, 2);
    int minute = 0, second = 0, millisecond = 0;
    skip(text, pos, u':');
    if (pos < text.size() && text[pos].isDigit()) {
        minute = digits(text, pos, 2);
        skip(text, pos, u':');
        if (pos < text.size() && text[pos].isDigit()) {
            second = digits(text, pos, 2);
            if (skip(text, pos, u'.') || skip(text, pos, u',')) {
                int scale = 100, fractionDigits = 0;
                for (; pos < text.size() && text[pos].isDigit(); ++pos, ++fractionDigits) {
                    millisecond += (text[pos].unicode() - u'0') * scale;
                    scale /= 10;
                }
                if (fractionDigits == 0)
                    return std::nullopt;
            }
        }
    }
    const QTime time(hour, minute, second, millisecond);
    if (hour < 0 || minute < 0 || second < 0 || !time.isValid())
        return std::nullopt;
    if (pos == text.size())
        return localDateTime(date, time);
    const auto offset = zoneOffset(text, pos);
    if (!offset || pos != text.size())
        return std::nullopt;
    // Any zone given is read as that instant in UTC, and written back with "Z". Worked out from the day number:
    // a catalogue holds thousands of these, and building the date and then moving it costs twice as much.
    constexpr qint64 unixEpochJulianDay = 2440588;
    const qint64 msecs =
        (date.toJulianDay() - unixEpochJulianDay) * 86400000 + time.msecsSinceStartOfDay() - qint64(*offset) * 1000;
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

QString formatDate(const QDateTime& date) {
    return date.toString(Qt::ISODateWithMs);
}

std::optional<bool> toBool(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        if (value.toVariant().typeId() != QMetaType::LongLong)
            return std::nullopt;
        return value.toInteger() == 1;
    case QJsonValue::String: {
        const QString text = value.toString();
        return text == QLatin1StringView("1") || text.toLower() == QLatin1StringView("true");
    }
    default:
        return std::nullopt;
    }
}

void Reader::fail(QLatin1StringView key, const QString& what) {
    if (m_error.isEmpty())
        m_error = QString(key) + QStringLiteral(": ") + what;
}

QJsonValue Reader::any(QLatin1StringView key) const {
    const QJsonValue value = m_object.value(key);
    return value.isUndefined() ? QJsonValue() : value;
}

std::optional<QJsonObject> parseObject(const QString& text, QString* error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                  : QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    return document.object();
}

} // namespace JsonFields
