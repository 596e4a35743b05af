/*
 * Counts lines in fixed windows, each begun by the first call after the previous one expired, and
 * hands the dropped count to the next verdict.
 */
#include "log_limiter.h"

LogLimiter::Verdict LogLimiter::admit(qint64 nowMs) {
    Verdict verdict;
    if (!m_windowStart || nowMs - *m_windowStart >= m_windowMs) {
        verdict.suppressedBefore = m_suppressed;
        m_windowStart = nowMs;
        m_logged = 0;
        m_suppressed = 0;
    }
    if (m_logged < m_linesPerWindow) {
        ++m_logged;
        verdict.log = true;
    } else {
        ++m_suppressed;
    }
    return verdict;
}
