#pragma once
// One plain debug line per event, tagged with its area: "[WG] Stage -> connected".
// Never pass a WireGuard configuration, a token, a password, a PIN or a recovery phrase.

#include <QString>

void logEvent(const char* area, const QString& message);
