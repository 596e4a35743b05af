#pragma once
// The home page's "IP: ..." line. It asks the lookup service when the connection state changes and otherwise at
// most once every 30 seconds, however often the page redraws (a redraw a second while connected would otherwise
// be a request a second). It shows "..." until the first answer and keeps the last address on screen while a
// newer lookup runs; an answer to a lookup that a newer one has replaced is dropped, so an address from before a
// connect never overwrites the one after it.

#include "core/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class ConnectionController;

class PublicIpLine : public QObject {
    Q_OBJECT
public:
    static constexpr Millis refreshInterval{30000};

    PublicIpLine(ConnectionController& connection, Clock& clock, QObject* parent = nullptr);

    /// The line as shown: "IP: ..." before the first answer, then "IP: <latest answer>" (possibly empty).
    QString text() const;
    bool hasAnswer() const { return m_address.has_value(); }
    /// Asks now, replacing any lookup still running.
    void lookUp();
    /// The page redrew: asks again only when the last lookup started at least 30 seconds ago.
    void refreshIfDue();

signals:
    void textChanged(const QString& text);

private:
    QCoro::Task<> run(quint64 generation);

    ConnectionController& m_connection;
    Clock& m_clock;
    std::optional<QString> m_address;
    std::optional<qint64> m_lastStartMs; // monotonic
    quint64 m_generation = 0;
};
