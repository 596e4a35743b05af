#pragma once
// The service's web addresses (privacy policy, terms, contact, FAQ) from "api/app-settings", copied into the
// preferences where the settings page and the legal links read them. A bare request: the API client's headers
// and time limit do not apply to this public call. On any failure the stored addresses stay as they were.

#include <QCoroTask>
#include <QObject>
#include <QString>

class PreferenceStore;

class AppSettingsController : public QObject {
    Q_OBJECT
public:
    /// `apiBaseUrl` ends with a slash.
    AppSettingsController(QString apiBaseUrl, PreferenceStore& preferences);

    QCoro::Task<> getSettingsData();

private:
    QString m_apiBaseUrl;
    PreferenceStore& m_preferences;
};
