#include "data/api/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace JsonText {

std::optional<QJsonValue> parse(const QString& text) {
    // QJsonDocument only takes objects and arrays at the top; a one-element array takes any value.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson((u'[' + text + u']').toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    const QJsonValue value = document.array().at(0);
    if (value.isNull())
        return std::nullopt;
    return value;
}

QString serialise(const QJsonValue& value) {
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    const QString wrapped = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    return wrapped.mid(1, wrapped.size() - 2);
}

QString textForm(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Array: {
        QStringList parts;
        for (const QJsonValue& element : value.toArray())
            parts << textForm(element);
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    case QJsonValue::Object: {
        QStringList parts;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            parts << it.key() + QStringLiteral(": ") + textForm(it.value());
        return u'{' + parts.join(QStringLiteral(", ")) + u'}';
    }
    default:
        return serialise(value);
    }
}

namespace {

// A forward-only reader over text already known to be valid JSON; it never reads past the end.
class Scanner {
public:
    explicit Scanner(const QString& text) : m_text(text) {}

    bool atEnd() { return skipSpace() >= m_text.size(); }
    QChar peek() { return skipSpace() < m_text.size() ? m_text.at(m_pos) : QChar(); }
    bool take(QChar c) {
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }
    /// A string token, decoded; nothing when the next token is not a string.
    std::optional<QString> string() {
        if (peek() != u'"')
            return std::nullopt;
        const qsizetype start = m_pos++;
        while (m_pos < m_text.size() && m_text.at(m_pos) != u'"')
            m_pos += m_text.at(m_pos) == u'\\' ? 2 : 1;
        ++m_pos;
        const auto decoded = parse(m_text.mid(start, m_pos - start));
        return decoded && decoded->isString() ? std::optional(decoded->toString()) : std::nullopt;
    }
    void skipValue() {
        if (peek() == u'"') {
            string();
            return;
        }
        int depth = 0;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos);
            if (c == u'"') {
                string();
                continue;
            }
            if (c == u'{' || c == u'[')
                ++depth;
            else if (c == u'}' || c == u']') {
                if (depth == 0)
                    return;
                --depth;
            } else if (c == u',' && depth == 0)
                return;
            ++m_pos;
            if (depth == 0 && (c == u'}' || c == u']'))
                return;
        }
    }

private:
    qsizetype skipSpace() {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
        return m_pos;
    }
    const QString& m_text;
    qsizetype m_pos = 0;
};

/// Reads the members of the object at the scanner; `onMember` is called with each key, positioned at its
/// value, and must consume it.
template <typename OnMember> bool readObject(Scanner& scanner, OnMember onMember) {
    if (!scanner.take(u'{'))
        return false;
    if (scanner.take(u'}'))
        return true;
    while (!scanner.atEnd()) {
        const auto key = scanner.string();
        if (!key || !scanner.take(u':'))
            return false;
        onMember(*key);
        if (scanner.take(u'}'))
            return true;
        if (!scanner.take(u','))
            return false;
    }
    return false;
}

} // namespace

QStringList memberObjectKeyOrder(const QString& text, const QString& member) {
    Scanner scanner(text);
    QStringList order;
    readObject(scanner, [&](const QString& key) {
        if (key != member || scanner.peek() != u'{') {
            scanner.skipValue();
            return;
        }
        order.clear();      // a repeated member replaces the earlier one, as in the parsed object
        QSet<QString> seen; // a lookup in `order` itself would make a long answer quadratic
        readObject(scanner, [&](const QString& inner) {
            if (!seen.contains(inner)) {
                seen.insert(inner);
                order << inner;
            }
            scanner.skipValue();
        });
    });
    return order;
}

} // namespace JsonText
