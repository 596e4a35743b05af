#pragma once
// Starting the client when the user logs in: an entry under the user's Run key on Windows, an XDG autostart file
// on Linux. The entry starts the client with `startedAtLoginArgument`, so that it knows it was not started by hand.

#include <QString>

#include <memory>

class Environment;
class FileSystem;

class LoginItem {
public:
    static inline const QString startedAtLoginArgument = QStringLiteral("--autostart");

    virtual ~LoginItem() = default;
    /// The entry exists and starts this client.
    virtual bool isEnabled() const = 0;
    /// Writes the entry (or removes it); false when that failed and nothing changed.
    virtual bool setEnabled(bool on) = 0;
};

/// The login entry of the OS the client runs on, for the program at `programPath`.
std::unique_ptr<LoginItem> makeSystemLoginItem(Environment& environment, FileSystem& files, const QString& programPath);
