/*
 * Arms and lifts the Windows firewall block and keeps two flags in the preference store: armed and
 * blocking. arm, disarm and follow all go through apply, which tries the privileged service first,
 * then the scheduled tasks when they exist, then an elevated PowerShell script when its file
 * exists. apply returns true from the first way that works. The armed flag is written only after
 * apply succeeded and the object still exists. Blocking is written by setBlocking, to both the
 * field and the store.
 */
#include "service/engine/windows/windows_kill_switch.h"

#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "platform/file_system.h"
#include "service/engine/windows/windows_tools.h"
#include "service/wireguard/powershell_scripts.h"
#include "service/wireguard/tunnel_names.h"
#include "service/wireguard/windows_paths.h"
#include "core/clock.h"
#include "core/log.h"

#include <QPointer>

#include <exception>

using namespace std::chrono_literals;

WindowsKillSwitch::WindowsKillSwitch(WindowsTools& tools, const WindowsPaths& paths, FileSystem& files, Clock& clock,
                                     PreferenceStore& preferences, QObject* parent)
    : QObject(parent), m_tools(tools), m_paths(paths), m_files(files), m_clock(clock), m_preferences(preferences) {}

QCoro::Task<bool> WindowsKillSwitch::arm() {
    // arm trusts the saved flag: when it reads true, nothing is sent.
    if (isArmed()) {
        logEvent("WG", QStringLiteral("Kill switch already armed — skip"));
        co_return true;
    }
    QPointer<WindowsKillSwitch> self(this);
    const bool applied = co_await apply(true);
    if (self && applied)
        setArmed(true);
    // This is false also when the object was destroyed while apply ran, even if the block did
    // change.
    co_return self&& applied;
}

QCoro::Task<bool> WindowsKillSwitch::disarm() {
    // There is no isArmed check here, so the off command goes out even when the flag already reads
    // false.
    QPointer<WindowsKillSwitch> self(this);
    const bool applied = co_await apply(false);
    if (self && applied)
        setArmed(false);
    co_return self&& applied;
}

QCoro::Task<bool> WindowsKillSwitch::follow(bool wish) {
    // The hold is cleared first, whatever then happens to the block.
    setBlocking(false);
    if (wish && !isArmed())
        co_return co_await arm();
    if (!wish && isArmed())
        co_return co_await disarm();
    // When the block already matches the wish, nothing is sent.
    co_return true;
}

bool WindowsKillSwitch::isArmed() const {
    // Only an explicitly saved true counts; a missing value reads as not armed.
    return m_preferences.boolValue(PrefKey::killSwitchArmed) == true;
}

void WindowsKillSwitch::setBlocking(bool value) {
    m_blocking = value;
    m_preferences.write(PrefKey::killSwitchBlocking, value);
}

bool WindowsKillSwitch::blockingRecorded() const {
    // The field starts false, so a fresh run sees only what an earlier run saved.
    return m_blocking || m_preferences.boolValue(PrefKey::killSwitchBlocking) == true;
}

void WindowsKillSwitch::setArmed(bool value) {
    m_preferences.write(PrefKey::killSwitchArmed, value);
}

QCoro::Task<bool> WindowsKillSwitch::apply(bool on) {
    QPointer<WindowsKillSwitch> self(this);
    // The local network's allowance is read when the block is set, as the setting's row tells the user.
    const bool lan = on && m_preferences.readBool(PrefKey::allowLocalNetwork);
    const QString state =
        on ? (lan ? QStringLiteral("ON (local network allowed)") : QStringLiteral("ON")) : QStringLiteral("OFF");
    try {
        const std::optional<QString> reply = co_await m_tools.sendServiceCommand(
            on ? (lan ? QStringLiteral("KILL_SWITCH_ON_LAN") : QStringLiteral("KILL_SWITCH_ON"))
               : QStringLiteral("KILL_SWITCH_OFF"));
        if (!self)
            co_return false;
        // Only an exact OK after trimming counts; any other reply, or none, falls through to the
        // next way.
        if (reply && reply->trimmed() == QLatin1String("OK")) {
            logEvent("WG", QStringLiteral("Kill switch %1 via service").arg(state));
            co_return true;
        }
        // Presence is judged by the ON task alone, whichever task is then run.
        if (co_await tasksExist()) {
            if (!self)
                co_return false;
            const QLatin1StringView task = !on   ? TunnelNames::killSwitchOffTask
                                           : lan ? TunnelNames::killSwitchOnLanTask
                                                 : TunnelNames::killSwitchOnTask;
            // A task that fails falls through to the script.
            if (co_await runTask(task)) {
                if (self)
                    logEvent("WG", QStringLiteral("Kill switch %1 via schtask").arg(state));
                co_return true;
            }
        }
        if (!self)
            co_return false;
        const QString script = !on   ? m_paths.killSwitchOffScript()
                               : lan ? m_paths.killSwitchOnLanScript()
                                     : m_paths.killSwitchOnScript();
        // A missing script file skips this way and ends in the log line below.
        if (m_files.exists(script)) {
            logEvent("WG", QStringLiteral("Running KS script directly: ") + script);
            const ProcessResult result =
                co_await m_tools.runPowerShell(PowerShellScripts::runKillSwitchScriptElevated(script), 15s);
            if (!self)
                co_return false;
            logEvent("WG", QStringLiteral("KS script exit=%1").arg(result.exitCode));
            if (result.exitCode == 0) {
                logEvent("WG", QStringLiteral("Kill switch %1 via direct script").arg(state));
                co_await m_clock.sleep(500ms);
                co_return true;
            }
        }
        logEvent("WG", QStringLiteral("Kill switch: no path available (connect once to set up)"));
    } catch (const std::exception& error) {
        logEvent("WG", QStringLiteral("Kill switch error: ") + QString::fromLocal8Bit(error.what()));
    }
    co_return false;
}

QCoro::Task<bool> WindowsKillSwitch::tasksExist() {
    const QStringList query{QStringLiteral("/Query"), QStringLiteral("/TN"), TunnelNames::killSwitchOnTask};
    const ProcessResult result = co_await m_tools.run(QStringLiteral("schtasks"), query, 5s);
    // schtasks /Query exits with 0 when the named task exists.
    co_return result.exitCode == 0;
}

QCoro::Task<bool> WindowsKillSwitch::runTask(QString name) {
    QPointer<WindowsKillSwitch> self(this);
    const QStringList run{QStringLiteral("/Run"), QStringLiteral("/TN"), name};
    const ProcessResult result = co_await m_tools.run(QStringLiteral("schtasks"), run, 15s);
    if (!self)
        co_return false;
    // runError flags only a program that could not be started. A timeout passes here, still waits,
    // and then the exit code decides.
    if (const auto error = WindowsTools::runError(result)) {
        logEvent("WG", QStringLiteral("schtasks run error: ") + *error);
        co_return false;
    }
    // The task runs on its own; give the firewall change a moment before relying on it.
    co_await m_clock.sleep(900ms);
    co_return result.exitCode == 0;
}
