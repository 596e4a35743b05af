/*
 * Captures form a stack headed by g_active and linked through m_outer. The installed handler
 * appends each message to every live capture. Captures must end in reverse order of creation,
 * because each destructor puts back its outer one.
 */
#include "log_capture.h"

namespace {
LogCapture* g_active = nullptr;
}

LogCapture::LogCapture() : m_outer(g_active) {
    g_active = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(m_previous);
    g_active = m_outer;
}

QStringList LogCapture::matching(const QString& text) const {
    return m_lines.filter(text);
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    for (LogCapture* capture = g_active; capture; capture = capture->m_outer)
        capture->m_lines.append(message);
    // Warnings and worse still reach the normal output, and so does every message when the verbose
    // variable is set.
    if (qEnvironmentVariableIsSet("KORVANE_TEST_VERBOSE") || type >= QtWarningMsg)
        qt_message_output(type, context, message);
}
