/*
 * Reads and writes the kill switch state as one JSON object in state.json under the state
 * directory. loadHelperState tells a missing file (defaults, no problem) apart from one that is
 * there but unusable, which yields an armed state with the reason in `problem`. saveHelperState
 * writes through a QSaveFile, so the old file stays in place until the new one is committed.
 */
#include "helper_state.h"

#include "core/tunnel_helper_protocol.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace Protocol = TunnelHelperProtocol;

QString helperStatePath(const QString& stateDir) {
    return stateDir + QStringLiteral("/state.json");
}

LoadedState loadHelperState(const QString& stateDir) {
    const QString path = helperStatePath(stateDir);
    LoadedState loaded;
    const QFileInfo info(path);
    // A dangling symlink fails exists() but passes isSymLink(), so it falls through and counts as
    // unreadable, hence armed, rather than as a first start.
    if (!info.exists() && !info.isSymLink())
        return loaded; // never written: a first start
    // Starts from a fresh HelperState, so an armed result from a bad file carries no
    // allowLocalNetwork or endpoint taken from it.
    auto armedBecause = [&loaded](const QString& why) {
        loaded.state = HelperState{};
        loaded.state.armed = true;
        loaded.problem = why;
        return loaded;
    };
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return armedBecause(QStringLiteral("%1 cannot be read").arg(path));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return armedBecause(QStringLiteral("%1 is damaged").arg(path));
    const QJsonObject object = document.object();
    const QJsonValue armed = object.value(Protocol::Field::armed);
    // Only `armed` has to be present and a bool. A missing or non-bool allowLocalNetwork reads as
    // false.
    if (!armed.isBool())
        return armedBecause(QStringLiteral("%1 does not say whether the kill switch is armed").arg(path));
    loaded.state.armed = armed.toBool();
    loaded.state.allowLocalNetwork = object.value(Protocol::Field::allowLocalNetwork).toBool();
    loaded.state.endpoint = parseEndpoint(object.value(Protocol::Field::endpoint).toString());
    return loaded;
}

QString saveHelperState(const QString& stateDir, const HelperState& state) {
    QJsonObject object{{QString(Protocol::Field::armed), state.armed},
                       {QString(Protocol::Field::allowLocalNetwork), state.allowLocalNetwork}};
    // With no endpoint the key is left out of the object entirely.
    if (state.endpoint)
        object.insert(Protocol::Field::endpoint, state.endpoint->toString());
    QSaveFile file(helperStatePath(stateDir));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson()) < 0 || !file.commit())
        return QStringLiteral("the kill switch state cannot be saved in %1 (%2)").arg(stateDir, file.errorString());
    return QString();
}
