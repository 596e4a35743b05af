/*
 * Sends GET, JSON POST and multipart upload requests through one QNetworkAccessManager and turns
 * each reply into an ApiResponse. Each call copies the current token, awaits receive, which bounds
 * the wait with a Clock timer and yields the raw status, Content-Type and body or nothing, then
 * passes the answer to handleResponse. That decodes it, keeps a 200 body as re-serialised JSON,
 * otherwise extracts a message, and may clear the stored token on a 401. A lost connection, a
 * timeout or this client being destroyed mid-call all end as the 503 connection failure.
 */
#include "data/api/api_client.h"

#include "build_settings.h"
#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "data/api/answer_message.h"
#include "data/api/endpoints.h"
#include "data/api/json_text.h"
#include "core/log.h"
#include "core/signal_latch.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace {

ApiResponse connectionFailure() {
    return {503, ApiClient::connectionFailed};
}

// Deletes the reply when the call ends, unless its manager already took it down with itself.
struct ReplyOwner {
    // A guarded pointer, so a reply already deleted with its manager is not deleted again.
    QPointer<QNetworkReply> reply;
    ~ReplyOwner() {
        if (reply)
            reply->deleteLater();
    }
};

// Transport failures; the other error codes only restate an HTTP status that handleResponse reads itself.
bool isTransportFailure(QNetworkReply::NetworkError error) {
    // Qt numbers its connection and proxy errors below ContentAccessDenied, and the two protocol
    // codes join them. Example: a refused connection counts, a 404's ContentNotFoundError does
    // not.
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
           error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

} // namespace

ApiClient::ApiClient(PreferenceStore& preferences, Clock& clock, QString apiBaseUrl, QObject* parent)
    : QObject(parent), m_preferences(preferences), m_clock(clock),
      m_apiBaseUrl(apiBaseUrl.isEmpty() ? QString::fromUtf8(BuildSettings::apiBaseUrl) : std::move(apiBaseUrl)),
      m_network(new QNetworkAccessManager(this)) {
    // A redirect elsewhere would carry the bearer token and the body (a PIN, a password) to that host.
    m_network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    // Read here because updateHeader's default call does not re-read the store.
    m_currentToken = readStoredToken();
    updateHeader();
}

ApiClient::~ApiClient() = default;

std::optional<QString> ApiClient::readStoredToken() const {
    // A stored value that is not a string counts as never written, so it is sent as "null" too.
    const auto stored = m_preferences.read(PrefKey::bearerToken);
    if (!stored || !stored->isString())
        return std::nullopt;
    return stored->toString();
}

void ApiClient::updateHeader(bool isToken) {
    if (isToken)
        m_currentToken = readStoredToken();
    // A token never written is sent as the word null, as the backend has always received it.
    m_mainHeaders = {
        {QStringLiteral("Content-Type"), QStringLiteral("application/json")},
        {QStringLiteral("Accept"), QStringLiteral("application/json")},
        {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + m_currentToken.value_or(QStringLiteral("null"))},
    };
}

QNetworkRequest ApiClient::buildRequest(const QString& path, const HeaderMap& headers) const {
    // The base ends with "/", so `path` is appended as is, e.g. the base plus "api/user/update".
    QNetworkRequest request(QUrl(m_apiBaseUrl + path));
    for (auto it = headers.begin(); it != headers.end(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    return request;
}

QCoro::Task<ApiResponse> ApiClient::getData(QString path) {
    // If the client is deleted while the request is in flight, the coroutine returns the failure
    // without touching members.
    QPointer<ApiClient> self(this);
    // Kept so the 401 rule checks the token this request carried, even if another call changes
    // m_currentToken meanwhile.
    const std::optional<QString> sentToken = m_currentToken;
    const auto answer = co_await receive(m_network->get(buildRequest(path, m_mainHeaders)), false);
    if (!self || !answer) {
        logEvent("API", QStringLiteral("GET ") + path + QStringLiteral(" failed"));
        co_return connectionFailure();
    }
    co_return handleResponse(*answer, false, sentToken);
}

QCoro::Task<ApiResponse> ApiClient::postData(QString path, QJsonObject body, bool isLogin) {
    QPointer<ApiClient> self(this);
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const std::optional<QString> sentToken = m_currentToken;
    const auto answer = co_await receive(m_network->post(buildRequest(path, m_mainHeaders), json), false);
    if (!self || !answer) {
        logEvent("API", QStringLiteral("POST ") + path + QStringLiteral(" failed"));
        co_return connectionFailure();
    }
    co_return handleResponse(*answer, isLogin, sentToken);
}

QCoro::Task<ApiResponse> ApiClient::postMultipartData(QMap<QString, QString> fields, QString filePath) {
    updateHeader(true);
    // The Authorization header below needs a real token: with none or an empty one the call ends
    // with a local 401.
    if (!m_currentToken || m_currentToken->isEmpty())
        m_currentToken = readStoredToken();
    if (!m_currentToken || m_currentToken->isEmpty())
        co_return ApiResponse{401, authenticationRequired};

    auto* file = new QFile(filePath);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        logEvent("API", QStringLiteral("Upload failed: the picture cannot be read"));
        co_return connectionFailure();
    }
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // The multipart owns the file and, once posted, the reply owns the multipart, so the file
    // lives until the upload ends.
    file->setParent(multipart);
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"") + it.key() + u'"');
        part.setBody(it.value().toUtf8());
        multipart->append(part);
    }
    QHttpPart picture;
    picture.setHeader(QNetworkRequest::ContentDispositionHeader,
                      QStringLiteral("form-data; name=\"profile_image\"; filename=\"") +
                          QFileInfo(filePath).fileName() + u'"');
    picture.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    picture.setHeader(QNetworkRequest::ContentLengthHeader, file->size());
    picture.setBodyDevice(file);
    multipart->append(picture);

    // No Content-Type here: posting a QHttpMultiPart sets the multipart type with its boundary.
    const HeaderMap headers{{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *m_currentToken},
                            {QStringLiteral("Accept"), QStringLiteral("application/json")}};
    QPointer<ApiClient> self(this);
    const std::optional<QString> sentToken = m_currentToken;
    QNetworkReply* reply = m_network->post(buildRequest(QString(Endpoint::updateProfile), headers), multipart);
    multipart->setParent(reply);
    const auto answer = co_await receive(reply, true);
    if (!self || !answer) {
        logEvent("API", QStringLiteral("Upload failed"));
        co_return connectionFailure();
    }
    co_return handleResponse(*answer, false, sentToken);
}

QCoro::Task<std::optional<RawHttpAnswer>> ApiClient::receive(QNetworkReply* networkReply,
                                                             bool limitOnlyUntilAnswerStarts) {
    ReplyOwner owner{networkReply};
    // The clock must not be touched once this client is gone; take the timer while it is alive.
    std::unique_ptr<ClockTimer> limit = m_clock.createTimer();
    limit->setSingleShot(true);

    const auto waitFor = [&](auto signal) -> QCoro::Task<bool> {
        SignalLatch latch;
        // `latch` is local to each wait, so these connections end when it is destroyed.
        connect(owner.reply, signal, &latch, &SignalLatch::release);
        // A reply that fails finishes without its answer ever starting.
        connect(owner.reply, &QNetworkReply::finished, &latch, &SignalLatch::release);
        connect(owner.reply, &QObject::destroyed, &latch, &SignalLatch::release);
        connect(limit.get(), &ClockTimer::timeout, &latch, &SignalLatch::release);
        // Each wait restarts the full limit, so an upload may get up to twice timeLimit in all.
        limit->start(timeLimit);
        co_await latch.wait();
        // Still active means the limit did not fire; a timeout or the reply's deletion gives
        // false.
        const bool inTime = limit->isActive();
        limit->stop();
        co_return inTime&& owner.reply;
    };

    bool inTime = true;
    if (limitOnlyUntilAnswerStarts) {
        // An upload may take a while to send; the limit runs until the answer starts, then again for its body.
        inTime = owner.reply->isFinished() || co_await waitFor(&QNetworkReply::metaDataChanged);
    }
    // A reply that already finished, for instance during the upload's first wait, needs no second
    // wait.
    if (inTime && owner.reply && !owner.reply->isFinished())
        inTime = co_await waitFor(&QNetworkReply::finished);
    if (!inTime || !owner.reply) {
        if (owner.reply)
            owner.reply->abort();
        co_return std::nullopt;
    }

    QNetworkReply* reply = owner.reply;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An HTTP error status is still an answer; only a failed transport or a missing status is
    // dropped.
    if (isTransportFailure(reply->error()) || !status.isValid())
        co_return std::nullopt;
    co_return RawHttpAnswer{status.toInt(), reply->rawHeader("Content-Type"), reply->readAll()};
}

ApiResponse ApiClient::handleResponse(const RawHttpAnswer& answer, bool isLogin,
                                      const std::optional<QString>& sentToken) {
    const auto text = AnswerMessage::decodeBody(answer);
    if (!text)
        return connectionFailure();
    const auto parsed = JsonText::parse(*text);
    // A 200 body that is not JSON is passed on as a JSON string holding its text.
    if (answer.status == 200)
        return {200, JsonText::serialise(parsed.value_or(QJsonValue(*text)))};

    const QString fallback =
        answer.status == 401 ? QStringLiteral("Validation error") : QStringLiteral("Error occurred");
    const auto message = AnswerMessage::extract(parsed, *text, fallback);
    // An answer whose message is not text ends as a connection failure before the token rule is reached.
    if (!message || !message->isString())
        return connectionFailure();
    // Cleared only for a 401 outside sign-in, with JSON whose status is not "error", and while the
    // request's token is still the stored one; an answer to an older token leaves the current
    // sign-in alone.
    if (answer.status == 401 && !isLogin && parsed && isStoredToken(sentToken) &&
        parsed->toObject().value(QLatin1StringView("status")) != QJsonValue(QLatin1StringView("error"))) {
        // The server no longer accepts the token. Only the store forgets it: the request in flight and the
        // headers keep what they had until the next updateHeader.
        m_preferences.write(PrefKey::bearerToken, QJsonValue(QString()));
    }
    // Any status but 200 keeps the server's own code alongside the extracted message.
    return {answer.status, message->toString()};
}
