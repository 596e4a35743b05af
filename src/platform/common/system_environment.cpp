/*
 * Answers Environment queries from the running process: environment variables, Qt's standard
 * locations and the process id.
 */
#include "platform/environment.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace {

class SystemEnvironment final : public Environment {
public:
    // The name is passed as UTF-8; an unset variable gives an empty string.
    QString variable(const QString& name) const override { return qEnvironmentVariable(name.toUtf8().constData()); }
    QString applicationDir() const override { return QCoreApplication::applicationDirPath(); }
    QString documentsDir() const override {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    // AppConfigLocation is a per-application folder in the user's configuration area.
    QString appDataDir() const override { return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation); }
    qint64 processId() const override { return QCoreApplication::applicationPid(); }
};

} // namespace

std::unique_ptr<Environment> makeSystemEnvironment() {
    return std::make_unique<SystemEnvironment>();
}
