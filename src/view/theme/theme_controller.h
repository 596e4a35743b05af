#pragma once
// The light or dark look of the whole client. One long-lived controller in the registry: onInit restores the
// stored choice ("dark_mode", absent = light), setDarkMode stores it and announces the change at once; the root
// application applies the chosen theme to every open page. Screens that paint themselves read theme().

#include "view/theme/theme.h"

#include <QObject>

class PreferenceStore;

class ThemeController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool darkMode READ isDarkMode WRITE setDarkMode NOTIFY darkModeChanged)

public:
    explicit ThemeController(PreferenceStore& preferences, QObject* parent = nullptr);

    /// Run once by the registry when it first holds the controller.
    void onInit();

    bool isDarkMode() const { return m_darkMode; }
    void setDarkMode(bool value);

    static const Theme& lightTheme();
    static const Theme& darkTheme();
    const Theme& theme() const { return m_darkMode ? darkTheme() : lightTheme(); }

    /// The theme of the controller in the current registry; the light theme when none is registered.
    static const Theme& current();

signals:
    void darkModeChanged(bool dark);

private:
    PreferenceStore& m_preferences;
    bool m_darkMode = false;
};
