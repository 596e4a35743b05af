#pragma once
// The one way the client talks to the backend: JSON over HTTP(S) with a bearer token.
// Every call returns an ApiResponse and never throws: the server's status with its JSON re-serialised (200)
// or an extracted message; 503 "connection_to_api_server_failed" for anything that is not a complete answer
// within 30 seconds. A 401 on any call but sign-in may clear the stored "bearer_token" (handleResponse).
// Calls run on the UI thread and may overlap; each one sends the header map current when it started.

#include "data/api/api_response.h"
#include "core/clock.h"

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

class PreferenceStore;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

class ApiClient : public QObject {
    Q_OBJECT
public:
    using HeaderMap = QMap<QString, QString>;

    static constexpr Millis timeLimit{30000};
    static inline const QString connectionFailed = QStringLiteral("connection_to_api_server_failed");
    static inline const QString authenticationRequired = QStringLiteral("Authentication required. Please login again.");

    /// Reads "bearer_token" and builds the headers. `apiBaseUrl` ends with "/"; empty means the build setting.
    ApiClient(PreferenceStore& preferences, Clock& clock, QString apiBaseUrl = {}, QObject* parent = nullptr);
    ~ApiClient() override;

    QString apiBaseUrl() const { return m_apiBaseUrl; }
    /// The token the headers are built from; nothing when "bearer_token" was never written.
    std::optional<QString> currentToken() const { return m_currentToken; }
    /// Content-Type, Accept and Authorization, as sent with every GET and JSON POST.
    HeaderMap mainHeaders() const { return m_mainHeaders; }

    /// Rebuilds the headers; with `isToken` the token is first re-read from "bearer_token".
    void updateHeader(bool isToken = false);
    /// True while `token` (what a request was sent with) is still the stored one. An answer to a request made
    /// with an older token (signed out, wiped, deleted or signed in again since) must change nothing.
    bool isStoredToken(const std::optional<QString>& token) const { return readStoredToken() == token; }

    QCoro::Task<ApiResponse> getData(QString path);
    QCoro::Task<ApiResponse> postData(QString path, QJsonObject body, bool isLogin = false);
    /// The profile picture upload to "api/user/update": `fields` as form fields, the file streamed as
    /// "profile_image". Refreshes the token first; without one nothing is sent (401).
    QCoro::Task<ApiResponse> postMultipartData(QMap<QString, QString> fields, QString filePath);

    /// Decodes and normalises a raw answer and applies the 401 rule to `sentToken`, the token the request
    /// carried: it is cleared only while it is still the stored one.
    ApiResponse handleResponse(const RawHttpAnswer& answer, bool isLogin, const std::optional<QString>& sentToken);

private:
    QNetworkRequest buildRequest(const QString& path, const HeaderMap& headers) const;
    std::optional<QString> readStoredToken() const;
    QCoro::Task<std::optional<RawHttpAnswer>> receive(QNetworkReply* reply, bool limitOnlyUntilAnswerStarts);

    PreferenceStore& m_preferences;
    Clock& m_clock;
    QString m_apiBaseUrl;
    std::optional<QString> m_currentToken;
    HeaderMap m_mainHeaders;
    QNetworkAccessManager* m_network;
};
