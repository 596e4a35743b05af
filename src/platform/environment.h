#pragma once
// Environment seam: variables and the well-known folders of the running user.

#include <QString>

#include <memory>

class Environment {
public:
    virtual ~Environment() = default;
    /// The variable's value, or the empty text when it is not set.
    virtual QString variable(const QString& name) const = 0;
    /// The folder that holds the running client's executable.
    virtual QString applicationDir() const = 0;
    /// The user's documents folder.
    virtual QString documentsDir() const = 0;
    /// The per-user folder for the client's own data (preferences, caches).
    virtual QString appDataDir() const = 0;
    /// This process's id.
    virtual qint64 processId() const = 0;
};

std::unique_ptr<Environment> makeSystemEnvironment();
