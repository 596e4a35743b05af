/*
 * Shows the public address as one line of text fed by getIPText lookups. Each lookUp records its
 * start time and bumps a generation counter, and run drops any answer whose generation is stale.
 */
#include "controller/public_ip_line.h"

#include "controller/connection/connection_controller.h"

#include <QPointer>

PublicIpLine::PublicIpLine(ConnectionController& connection, Clock& clock, QObject* parent)
    : QObject(parent), m_connection(connection), m_clock(clock) {
    connect(&m_connection, &ConnectionController::vpnStateChanged, this, &PublicIpLine::lookUp);
}

QString PublicIpLine::text() const {
    return tr("IP: %1").arg(m_address.value_or(QStringLiteral("...")));
}

void PublicIpLine::lookUp() {
    m_lastStartMs = m_clock.elapsedMs();
    run(++m_generation);
}

void PublicIpLine::refreshIfDue() {
    // Never asked counts as due; e.g. if a lookup started at 10000 ms, a redraw at 39999 ms waits
    // and one at 40000 ms asks.
    if (!m_lastStartMs || m_clock.elapsedMs() - *m_lastStartMs >= refreshInterval.count())
        lookUp();
}

QCoro::Task<> PublicIpLine::run(quint64 generation) {
    QPointer<PublicIpLine> self(this);
    const QString address = co_await m_connection.getIPText();
    if (!self || generation != m_generation)
        co_return;
    const QString before = text();
    m_address = address;
    // Emits only when the shown text differs, so a repeated address stays silent.
    if (text() != before)
        emit textChanged(text());
}
