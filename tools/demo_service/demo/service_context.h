#pragma once
// What the endpoint handlers share: the state, the seed, the time source and what tests read back.

#include "demo/demo_state.h"
#include "demo/router.h"
#include "demo/seed.h"

#include <functional>
#include <optional>

namespace demo {

using TimeSource = std::function<QDateTime()>;

/// A file part of the last profile picture upload, as received.
struct UploadRecord {
    QString fieldName;
    QString fileName;
    QByteArray contentType;
    QByteArray bytes;
};

struct ServiceContext {
    DemoState state;
    Seed seed;
    TimeSource clock;
    QString adminToken;    // empty: the admin path is closed
    QString publicAddress; // what GET /ip answers; empty: the caller's address
    std::optional<UploadRecord> lastUpload;

    QDateTime now() const { return clock().toUTC(); }
};

using AccountHandler =
    std::function<HttpReply(Account& account, const HttpRequest& request, const QStringList& captures)>;

/// A handler that runs only for a request carrying a live bearer token; 401 otherwise.
Router::Handler withAccount(ServiceContext& context, AccountHandler handler);
/// "http://<Host>/" as the client addressed the service.
QString baseUrlOf(const HttpRequest& request);
/// A JSON body member as text; empty when missing or not a text.
QString textField(const QJsonObject& body, const QString& key);

/// Adds a notification for the account named `username`, or for every account when it is empty; the new ids.
/// `fields` may hold "title", "body", "image_url" and "action_url".
QList<int> pushNotification(ServiceContext& context, const QString& username, const QJsonObject& fields);

void addAccountRoutes(Router& router, ServiceContext& context);
void addSecurityRoutes(Router& router, ServiceContext& context);
void addCatalogueRoutes(Router& router, ServiceContext& context);
void addActivityRoutes(Router& router, ServiceContext& context);

} // namespace demo
