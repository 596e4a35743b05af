#pragma once
// What the user is told when a connect fails, by the reason the engine gives.

#include "service/engine/start_failure.h"

#include <QString>

/// One or two sentences in plain words; the helper's own reason is quoted where it is the user's to act on.
QString connectFailureText(const StartFailure& failure);
