#pragma once
// Keeps a flood of refused requests from flooding the journal: a few lines per window, then one line saying how
// many were left out.

#include <QtGlobal>

#include <optional>

class LogLimiter {
public:
    LogLimiter(int linesPerWindow, qint64 windowMs) : m_linesPerWindow(linesPerWindow), m_windowMs(windowMs) {}

    struct Verdict {
        bool log = false;
        /// Lines left out in the window that just ended, to be reported once before this one.
        int suppressedBefore = 0;
    };
    Verdict admit(qint64 nowMs);

private:
    int m_linesPerWindow;
    qint64 m_windowMs;
    std::optional<qint64> m_windowStart;
    int m_logged = 0;
    int m_suppressed = 0;
};
