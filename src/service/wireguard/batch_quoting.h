#pragma once
// Writing paths and lines into the .bat and .cmd files the engine generates, so that cmd reads them back as
// they are whatever a folder is called: "R&D", "x&mkdir y&z", "100%", "a^b" and "it's" are all legal names.

#include <QString>

namespace BatchQuoting {
/// A path for a batch line, inside double quotes (which keep & ^ | < > ( ) and blanks literal); "%" is doubled,
/// since a batch file reads "%%" as one "%" even inside quotes. A Windows path cannot hold a double quote.
QString quoted(const QString& path);
/// Text for a batch line outside double quotes, or `line` as the argument of echo, so that cmd takes or writes it
/// as it is: outside double quotes ^ & | < > ( ) get a ^ before them; "%" is doubled everywhere.
QString escaped(const QString& line);
} // namespace BatchQuoting
