#pragma once
// The running time under the home page's status: hours, minutes and seconds, each at least two digits, joined
// by colons. Hours are not capped at two digits (100 hours give "100:00:00").

#include <QString>

QString formatDuration(qint64 milliseconds);
