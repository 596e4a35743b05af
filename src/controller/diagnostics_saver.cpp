/*
 * Gathers the report's facts from the build, the system, the connection controller and the log
 * file. save() first asks the picker for a location, then builds the scrubbed report and writes
 * it. A cancelled or failed dialog returns before any facts or logs are read. Each outcome maps to
 * one Result, and write failures are logged.
 */
#include "controller/diagnostics_saver.h"

#include "build_settings.h"
#include "controller/home_controller.h"
#include "core/log.h"
#include "core/log_file.h"
#include "platform/environment.h"
#include "platform/file_picker.h"
#include "platform/file_system.h"
#include "platform/owner_only_file.h"

#include <QDate>
#include <QDir>
#include <QSysInfo>

DiagnosticsSaver::DiagnosticsSaver(const PreferenceStore& preferences, Environment& environment, FileSystem& files,
                                   FilePicker& picker, HomeController* home)
    : m_preferences(preferences), m_environment(environment), m_files(files), m_picker(picker), m_home(home) {}

QString DiagnosticsSaver::helperStatus() const {
#ifdef Q_OS_LINUX
    // An environment variable can name the helper socket; when it is empty or unset, the fixed
    // path is used.
    QString socket = m_environment.variable(QStringLiteral("KORVANE_TUNNEL_HELPER_SOCKET"));
    if (socket.isEmpty())
        socket = QStringLiteral("/run/korvane-tunnel-helper.sock");
    // Only the file's existence is checked, not whether anything answers on it.
    return QStringLiteral("Socket %1: %2")
        .arg(socket, m_files.exists(socket) ? QStringLiteral("present")
                                            : QStringLiteral("missing (is the "
                                                             "service running?)"));
#else
    return QStringLiteral("The WireGuard tunnel service is described by the engine state above.");
#endif
}

DiagnosticsFacts DiagnosticsSaver::facts() const {
    DiagnosticsFacts facts;
    facts.version = QString::fromUtf8(BuildSettings::version);
    facts.platform = QStringLiteral("%1 (%2 %3, %4)")
                         .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
                              QSysInfo::currentCpuArchitecture());
    // m_home is a QPointer, so a controller destroyed since construction also reads as null here.
    if (m_home) {
        const ConnectionController& connection = m_home->connection();
        facts.engineState = QStringLiteral("State: %1\nPhase: %2\nMulti-hop running: %3\nRotation timer: %4")
                                .arg(stageText(connection.vpnState()))
                                .arg(int(connection.phase()))
                                .arg(connection.multiHopRunning() ? QStringLiteral("yes") : QStringLiteral("no"))
                                .arg(connection.rotationTimerActive() ? QStringLiteral("on") : QStringLiteral("off"));
    } else {
        facts.engineState = QStringLiteral("No connection controller");
    }
    facts.helperStatus = helperStatus();
    const QString logPath = QDir(m_environment.appDataDir()).filePath(LogFile::fileName);
    // At most logLineCount lines, taken from the end of the log file in the app data folder.
    facts.logLines = LogFile::lastLines(logPath, DiagnosticsReport::logLineCount);
    return facts;
}

QCoro::Task<DiagnosticsSaver::Result> DiagnosticsSaver::save() {
    // The name carries today's date in ISO form (year-month-day).
    const QString name =
        QStringLiteral("korvanevpn-diagnostics-%1.txt").arg(QDate::currentDate().toString(Qt::ISODate));
    const QString documents = m_environment.documentsDir();
    // Without a documents folder, only the bare file name is suggested.
    const QString suggested = documents.isEmpty() ? name : QDir(documents).filePath(name);
    // The location starts as unavailable, so a dialog that throws ends as failed rather than
    // cancelled.
    SaveLocation location{SaveLocation::Kind::unavailable, {}};
    try {
        location = co_await m_picker.askSaveLocation(QStringLiteral("Save diagnostics"), suggested);
    } catch (const std::exception& error) {
        logEvent("Diagnostics", QStringLiteral("Save dialog failed: %1").arg(QString::fromUtf8(error.what())));
    }
    if (location.kind == SaveLocation::Kind::cancelled)
        co_return Result::cancelled;
    if (location.kind != SaveLocation::Kind::chosen)
        co_return Result::failed;
    const QByteArray report = DiagnosticsReport(m_preferences).build(facts());
    // Written readable by its owner alone, since even the scrubbed report describes the machine
    // and its settings.
    if (!writeOwnerOnlyFile(location.path, report)) {
        logEvent("Diagnostics", QStringLiteral("The report could not be written"));
        co_return Result::failed;
    }
    logEvent("Diagnostics", QStringLiteral("Report saved"));
    co_return Result::saved;
}
