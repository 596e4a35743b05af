/*
 * Edits the split-tunnelling settings (on or off, excluded ranges, excluded programs) kept in the
 * preference store, checking each addition and rereading the settings for every operation. Each
 * change builds a modified copy of the current settings and passes it to store. store skips a copy
 * that is unchanged, puts the previous settings back when the write fails, and otherwise emits
 * settingsChanged. Installed programs are listed once and cached, and the chooser rereads them.
 * launchExcluded starts a program through the launcher only when that program is excluded and the
 * feature is on.
 */
#include "controller/split_tunnel_controller.h"

#include "core/ip_range.h"
#include "core/log.h"
#include "platform/excluded_app_launcher.h"
#include "platform/file_system.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>

SplitTunnelController::SplitTunnelController(PreferenceStore& preferences, FileSystem& files,
                                             ExcludedAppLauncher* launcher, const InstalledApps* installedApps,
                                             QObject* parent)
    : QObject(parent), m_preferences(preferences), m_files(files), m_launcher(launcher),
      m_installedApps(installedApps) {}

SplitTunnelSettings SplitTunnelController::settings() const {
    return SplitTunnelSettings::read(m_preferences);
}

Outcome<> SplitTunnelController::setEnabled(bool on) {
    SplitTunnelSettings changed = settings();
    changed.enabled = on;
    return store(changed);
}

QString SplitTunnelController::rangeProblem(const QString& text) const {
    // The range is parsed from the trimmed text and checked for duplicates in its toString form,
    // the same form addRange stores.
    const std::optional<IpRange> range = IpRange::parse(text.trimmed());
    if (!range)
        return IpRange::problem(text.trimmed());
    if (settings().ranges.contains(range->toString()))
        return tr("This range is already excluded.");
    return QString();
}

Outcome<> SplitTunnelController::addRange(const QString& text) {
    if (const QString problem = rangeProblem(text); !problem.isEmpty())
        return Outcome<>::failure(problem);
    SplitTunnelSettings changed = settings();
    // The parse cannot fail here, because rangeProblem accepted the same trimmed text; the stored
    // entry is the toString form, not the text as typed.
    changed.ranges << IpRange::parse(text.trimmed())->toString();
    return store(changed);
}

Outcome<> SplitTunnelController::removeRange(const QString& range) {
    SplitTunnelSettings changed = settings();
    // Removing a range that is not listed counts as success and writes nothing.
    if (!changed.ranges.removeOne(range))
        return Outcome<>::success();
    return store(changed);
}

QString SplitTunnelController::appProblem(const QString& path) const {
    if (!canExcludeApps())
        return tr("Programs cannot be excluded on this system.");
    // The path travels to the tunnel helper; a control character has no place in a program's path.
    const bool plain =
        std::none_of(path.begin(), path.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
    // The path must already be absolute and in clean form; e.g. "/usr/bin/../bin/foo" is refused
    // because cleanPath changes it.
    if (!plain || !QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path)
        return tr("Choose a program by its full path.");
    if (!m_files.isExecutable(path))
        return tr("This file is not a program that can be run.");
    // Duplicates are found by comparing the exact path string.
    if (settings().apps.contains(path))
        return tr("This program is already excluded.");
    return QString();
}

Outcome<> SplitTunnelController::addApp(const QString& path) {
    if (const QString problem = appProblem(path); !problem.isEmpty())
        return Outcome<>::failure(problem);
    SplitTunnelSettings changed = settings();
    changed.apps << path;
    return store(changed);
}

Outcome<> SplitTunnelController::removeApp(const QString& path) {
    SplitTunnelSettings changed = settings();
    if (!changed.apps.removeOne(path))
        return Outcome<>::success();
    return store(changed);
}

const QList<InstalledApp>& SplitTunnelController::installed(bool reread) {
    // Reading every desktop entry is not free: names are taken from the last reading, the chooser reads afresh.
    if (!m_installed || reread)
        m_installed = m_installedApps && canExcludeApps() ? m_installedApps->list() : QList<InstalledApp>();
    return *m_installed;
}

QList<InstalledApp> SplitTunnelController::installableApps() {
    const QStringList excluded = settings().apps;
    QList<InstalledApp> apps = installed(true);
    // Programs already excluded are hidden from the chooser, matched by executable path.
    apps.removeIf([&excluded](const InstalledApp& app) { return excluded.contains(app.executable); });
    return apps;
}

QString SplitTunnelController::appName(const QString& path) {
    for (const InstalledApp& app : installed(false))
        if (app.executable == path)
            return app.name;
    // A path missing from the cached list shows its file name, e.g. "/opt/tool/run" shows as
    // "run".
    return QFileInfo(path).fileName();
}

QCoro::Task<QString> SplitTunnelController::launchExcluded(QString path) {
    const SplitTunnelSettings current = settings();
    if (!m_launcher)
        co_return tr("Programs cannot be excluded on this system.");
    // Only a program the user excluded, while the exclusion is in force, is started outside the tunnel.
    if (!current.apps.contains(path))
        co_return tr("This program is not excluded.");
    if (!current.enabled)
        co_return tr("Turn on split tunnelling first.");
    // An exception from the launcher becomes a user-facing message instead of leaving the
    // coroutine; an empty string means the program started.
    try {
        const QString failure = co_await m_launcher->launch(path);
        if (!failure.isEmpty())
            logEvent("SplitTunnel", QStringLiteral("An excluded program did not start: ") + failure);
        co_return failure;
    } catch (const std::exception& error) {
        logEvent("SplitTunnel",
                 QStringLiteral("Starting an excluded program failed: ") + QString::fromLocal8Bit(error.what()));
        co_return tr("The program could not be started.");
    }
}

Outcome<> SplitTunnelController::store(const SplitTunnelSettings& changed) {
    const SplitTunnelSettings before = settings();
    // Unchanged settings skip both the write and the signal.
    if (changed == before)
        return Outcome<>::success();
    if (!changed.write(m_preferences)) {
        // The store keeps a failed write in memory; putting the previous choice back keeps what the tunnel is told
        // and what the page shows equal to what is on disk.
        before.write(m_preferences);
        logEvent("SplitTunnel", QStringLiteral("The split-tunnelling choice could not be saved"));
        return Outcome<>::failure(tr("Your change could not be saved. Please try again."));
    }
    // settingsChanged fires only after a successful write.
    emit settingsChanged();
    return Outcome<>::success();
}
