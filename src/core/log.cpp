/*
 * Writes one unquoted debug line, with the area in brackets before the message.
 */
#include "core/log.h"

#include <QDebug>

void logEvent(const char* area, const QString& message) {
    qDebug().noquote().nospace() << '[' << area << "] " << message;
}
