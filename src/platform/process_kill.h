#pragma once
#include <QtGlobal>

/// Ends the process with this pid at once; true when the request was made.
bool killProcess(qint64 pid);
