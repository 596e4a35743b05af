#pragma once
// How the connection's running time and traffic read, wherever they are shown or written out.

#include <QString>

namespace TrafficText {
/// Whole hours (not wrapped), minutes and seconds, each at least two digits: "100:00:05". Below zero (a clock
/// set back while connected) reads as "00:00:00".
QString duration(qint64 elapsedMs);
/// A byte count as "1023B", "1.0KB", "1.0MB", "1.00GB".
QString bytes(qint64 count);
} // namespace TrafficText
