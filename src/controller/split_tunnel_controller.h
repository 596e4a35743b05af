#pragma once
// The user's split-tunnelling choice: whether it is on, which programs and which address ranges leave outside the
// tunnel. Every change is checked, written to the preference store as one write and then announced
// (settingsChanged), so whoever applies it to the tunnel reads a choice that is on disk. A write that fails
// changes nothing and is reported to the caller to show.

#include "controller/outcome.h"
#include "platform/installed_apps.h"
#include "storage/split_tunnel_settings.h"

#include <QCoroTask>
#include <QObject>

class ExcludedAppLauncher;
class FileSystem;
class PreferenceStore;

class SplitTunnelController : public QObject {
    Q_OBJECT
public:
    /// `launcher` and `installedApps` are null where the system cannot keep single programs out of the tunnel.
    SplitTunnelController(PreferenceStore& preferences, FileSystem& files, ExcludedAppLauncher* launcher,
                          const InstalledApps* installedApps, QObject* parent = nullptr);

    SplitTunnelSettings settings() const;
    /// Programs can be excluded here (not on Windows, where no launcher exists).
    bool canExcludeApps() const { return m_launcher != nullptr; }

    Outcome<> setEnabled(bool on);

    /// Why `text` cannot be added as a range (not a range, or already excluded); empty when it can.
    QString rangeProblem(const QString& text) const;
    /// Adds the range in its canonical form.
    Outcome<> addRange(const QString& text);
    Outcome<> removeRange(const QString& range);

    /// Why `path` cannot be excluded (not an absolute path of a program, or already excluded); empty when it can.
    QString appProblem(const QString& path) const;
    Outcome<> addApp(const QString& path);
    Outcome<> removeApp(const QString& path);
    /// The installed applications not excluded yet, read afresh.
    QList<InstalledApp> installableApps();
    /// How the user knows an excluded program: its installed app's name, else its file name.
    QString appName(const QString& path);
    /// Starts an excluded program outside the tunnel; the failure's text to show, or empty.
    QCoro::Task<QString> launchExcluded(QString path);

signals:
    /// A change reached the preference store.
    void settingsChanged();

private:
    Outcome<> store(const SplitTunnelSettings& changed);
    const QList<InstalledApp>& installed(bool reread);

    PreferenceStore& m_preferences;
    FileSystem& m_files;
    ExcludedAppLauncher* m_launcher;
    const InstalledApps* m_installedApps;
    std::optional<QList<InstalledApp>> m_installed;
};
