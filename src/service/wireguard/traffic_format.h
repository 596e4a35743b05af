#pragma once
// Texts of the status stream: the connection's duration and traffic counts for display.

#include <QString>

namespace TrafficFormat {
/// Whole hours (not wrapped), minutes and seconds, each at least two digits: "100:00:05".
QString duration(qint64 elapsedMs);
/// A decimal byte count as "1023B", "1.0KB", "1.0MB", "1.00GB"; anything else counts as 0.
QString fmtBytes(const QString& text);
} // namespace TrafficFormat
