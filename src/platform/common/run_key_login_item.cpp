#include "platform/common/run_key_login_item.h"

#include "platform/user_registry.h"

RunKeyLoginItem::RunKeyLoginItem(UserRegistry& registry, QString programPath)
    : m_registry(registry), m_programPath(std::move(programPath)) {}

QString RunKeyLoginItem::command() const {
    return QLatin1Char('"') + m_programPath + QStringLiteral("\" ") + startedAtLoginArgument;
}

bool RunKeyLoginItem::isEnabled() const {
    // A value left by a copy installed elsewhere does not count: the switch turns it into this one.
    return m_registry.readString(runKey, valueName) == command();
}

bool RunKeyLoginItem::setEnabled(bool on) {
    if (on)
        return m_registry.writeString(runKey, valueName, command());
    return m_registry.removeValue(runKey, valueName);
}
