#pragma once
// The result of an account operation that can be refused with a message ("Incorrect PIN", "Failed to setup
// 2FA", ...): either the value or the error text. Operations hand failures back this way instead of throwing,
// so a caller that forgets to look cannot bring the client down.

#include <QString>

#include <optional>
#include <utility>
#include <variant>

template <typename T = std::monostate> class Outcome {
public:
    static Outcome success(T value = T{}) {
        Outcome outcome;
        outcome.m_value = std::move(value);
        return outcome;
    }
    static Outcome failure(QString message) {
        Outcome outcome;
        outcome.m_error = std::move(message);
        return outcome;
    }

    bool succeeded() const { return m_value.has_value(); }
    /// Only when succeeded().
    const T& value() const { return *m_value; }
    /// Empty when succeeded().
    const QString& error() const { return m_error; }

private:
    Outcome() = default;
    std::optional<T> m_value;
    QString m_error;
};
