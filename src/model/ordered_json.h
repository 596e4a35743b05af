#pragma once
// A JSON object that keeps its members in the order they were added. Models write their keys in a fixed
// order (the stored "cached_user" and "selected_server" texts), which QJsonObject, sorting its keys, cannot.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <vector>

class OrderedJson {
public:
    OrderedJson& add(const QString& key, const QJsonValue& value);
    OrderedJson& add(const QString& key, const OrderedJson& object);
    OrderedJson& add(const QString& key, const std::vector<OrderedJson>& list);

    /// The same members as a QJsonObject (key order lost).
    QJsonObject toObject() const;
    /// Compact JSON text with the members in order.
    QByteArray toJsonText() const;

    QStringList keys() const;

private:
    enum class Kind { Value, Object, List };
    struct Member {
        QString key;
        Kind kind = Kind::Value;
        QJsonValue value;
        std::vector<OrderedJson> nested; // one element for Kind::Object
    };
    void write(QByteArray& out) const;

    std::vector<Member> m_members;
};
