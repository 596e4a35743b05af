#pragma once
// Small JSON helpers for answers: parsing any JSON value (not only objects and arrays), compact
// serialisation of any value, the plain text form of a value, and the written order of an object's keys
// (QJsonObject sorts keys, but error messages list the server's fields in the server's order).

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace JsonText {
/// The value of a complete JSON text; nothing when the text is not JSON or is the literal null.
std::optional<QJsonValue> parse(const QString& text);
/// Compact JSON of any value, a bare string or number included.
QString serialise(const QJsonValue& value);
/// How a value reads in a message: texts as they are, numbers and booleans as written, null as "null",
/// lists as "[a, b]" and objects as "{key: value}".
QString textForm(const QJsonValue& value);
/// Keys of the object that is member `member` of the top-level object of `text`, in written order, each
/// once. Empty when there is no such object.
QStringList memberObjectKeyOrder(const QString& text, const QString& member);
} // namespace JsonText
