#pragma once
// The Windows kill switch: the firewall block, applied through the privileged service, the SYSTEM scheduled tasks
// or the script behind an elevation prompt, and the two saved flags that are its only memory across runs: armed
// (the block is in force) and blocking (it holds the machine with no tunnel). The engine decides when; this
// decides how, and keeps the flags true to what worked. Never throws: a failure is logged and changes no flag.

#include <QCoroTask>
#include <QObject>
#include <QString>

class Clock;
class FileSystem;
class PreferenceStore;
class WindowsPaths;
class WindowsTools;

class WindowsKillSwitch : public QObject {
    Q_OBJECT
public:
    WindowsKillSwitch(WindowsTools& tools, const WindowsPaths& paths, FileSystem& files, Clock& clock,
                      PreferenceStore& preferences, QObject* parent = nullptr);

    /// Puts the block in force, unless the armed flag says it already is. False when no way applied it.
    QCoro::Task<bool> arm();
    /// Lifts the block, also one the armed flag does not know of. False when no way lifted it.
    QCoro::Task<bool> disarm();
    /// For a tunnel that just came up: the block follows `wish`, and it no longer holds the machine. False when
    /// the block could not be brought in line.
    QCoro::Task<bool> follow(bool wish);

    /// The block is in force, as far as this or an earlier run knows.
    bool isArmed() const;
    /// The block holds the machine with no tunnel; saved for the next run as well.
    bool isBlocking() const { return m_blocking; }
    void setBlocking(bool value);
    /// A hold this run knows of, or one an earlier run left.
    bool blockingRecorded() const;

private:
    /// True when one of the ways applied the change.
    QCoro::Task<bool> apply(bool on);
    QCoro::Task<bool> tasksExist();
    QCoro::Task<bool> runTask(QString name);
    void setArmed(bool value);

    WindowsTools& m_tools;
    const WindowsPaths& m_paths;
    FileSystem& m_files;
    Clock& m_clock;
    PreferenceStore& m_preferences;
    bool m_blocking = false;
};
