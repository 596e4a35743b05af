#pragma once
// The Linux login entry: korvanevpn.desktop in the user's autostart folder ($XDG_CONFIG_HOME/autostart, else
// ~/.config/autostart), which desktops that follow the XDG autostart rules start at login.

#include "platform/login_item.h"

class XdgAutostart : public LoginItem {
public:
    static inline const QString fileName = QStringLiteral("korvanevpn.desktop");

    XdgAutostart(Environment& environment, FileSystem& files, QString programPath);

    /// The autostart file's path; empty when neither XDG_CONFIG_HOME nor HOME is set.
    QString filePath() const;
    /// The desktop entry written.
    QByteArray entry() const;
    /// One argument of an Exec line, quoted by the desktop entry rules when it needs to be.
    static QString execArgument(const QString& argument);

    bool isEnabled() const override;
    bool setEnabled(bool on) override;

private:
    Environment& m_environment;
    FileSystem& m_files;
    QString m_programPath;
};
