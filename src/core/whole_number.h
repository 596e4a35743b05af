#pragma once
// JSON numbers are doubles; converting one that lies outside the 64-bit range to an integer is undefined
// behaviour, so every conversion of an outside number goes through this check.

#include <QtGlobal>

#include <cmath>
#include <optional>

/// The number as a 64-bit integer when it is whole and inside the range; nothing otherwise (NaN included).
inline std::optional<qint64> wholeNumber(double number) {
    // 2^63 is exact as a double: every double below it (and from -2^63 up) converts without overflow.
    constexpr double limit = 9223372036854775808.0;
    if (!(number >= -limit && number < limit) || std::trunc(number) != number)
        return std::nullopt;
    return static_cast<qint64>(number);
}
