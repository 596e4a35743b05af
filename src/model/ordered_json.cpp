/*
 * Builds JSON objects that keep their members in insertion order. They can be written out either
 * as a QJsonObject, which loses the order, or as compact text written member by member. A nested
 * object or a list of objects is stored as OrderedJson inside its member and written recursively,
 * so the order holds at every level. Plain values are formatted by Qt's own writer.
 */
#include "model/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace {

void writeValue(QByteArray& out, const QJsonValue& value) {
    if (value.isObject()) {
        out += QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    } else if (value.isArray()) {
        out += QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    } else {
        // A scalar cannot be a JSON document on its own, so it is wrapped in a one-element array
        // and the brackets are cut off. For example, "[true]" becomes "true"; a string keeps its
        // quotes and escapes.
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        out += QByteArrayView(wrapped).sliced(1, wrapped.size() - 2);
    }
}

} // namespace

OrderedJson& OrderedJson::add(const QString& key, const QJsonValue& value) {
    m_members.push_back({key, Kind::Value, value, {}});
    return *this;
}

OrderedJson& OrderedJson::add(const QString& key, const OrderedJson& object) {
    // The object is stored as the only element of nested; toObject and write both read it with
    // front().
    m_members.push_back({key, Kind::Object, {}, {object}});
    return *this;
}

OrderedJson& OrderedJson::add(const QString& key, const std::vector<OrderedJson>& list) {
    m_members.push_back({key, Kind::List, {}, list});
    return *this;
}

QJsonObject OrderedJson::toObject() const {
    QJsonObject object;
    for (const Member& member : m_members) {
        switch (member.kind) {
        case Kind::Value:
            object.insert(member.key, member.value);
            break;
        case Kind::Object:
            object.insert(member.key, member.nested.front().toObject());
            break;
        case Kind::List: {
            QJsonArray array;
            for (const OrderedJson& element : member.nested)
                array.append(element.toObject());
            object.insert(member.key, array);
            break;
        }
        }
    }
    return object;
}

QByteArray OrderedJson::toJsonText() const {
    QByteArray out;
    write(out);
    return out;
}

QStringList OrderedJson::keys() const {
    QStringList keys;
    for (const Member& member : m_members)
        keys << member.key;
    return keys;
}

void OrderedJson::write(QByteArray& out) const {
    out += '{';
    bool first = true;
    for (const Member& member : m_members) {
        if (!first)
            out += ',';
        first = false;
        // The key goes through the same writer, so quotes and control characters inside it are
        // escaped.
        writeValue(out, QJsonValue(member.key));
        out += ':';
        switch (member.kind) {
        case Kind::Value:
            writeValue(out, member.value);
            break;
        case Kind::Object:
            member.nested.front().write(out);
            break;
        case Kind::List: {
            out += '[';
            for (std::size_t i = 0; i < member.nested.size(); ++i) {
                if (i > 0)
                    out += ',';
                member.nested[i].write(out);
            }
            out += ']';
            break;
        }
        }
    }
    out += '}';
}
