#pragma once
// The Windows login entry: one text value under HKCU\Software\Microsoft\Windows\CurrentVersion\Run holding the
// quoted program path and the start-at-login argument.

#include "platform/login_item.h"

class UserRegistry;

class RunKeyLoginItem : public LoginItem {
public:
    static inline const QString runKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    static inline const QString valueName = QStringLiteral("KorvaneVPN");

    RunKeyLoginItem(UserRegistry& registry, QString programPath);

    /// The value's text: the path in quotes (it holds spaces), then the argument.
    QString command() const;
    bool isEnabled() const override;
    bool setEnabled(bool on) override;

private:
    UserRegistry& m_registry;
    QString m_programPath;
};
