#pragma once
// What the account and inbox tests share: the demo service on loopback, a manual clock, a preference store in
// a temporary folder and the API client pointed at the service.

#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "data/api/api_client.h"
#include "demo_service_fixture.h"
#include "fake_platform.h"
#include "manual_clock.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

struct AccountWorld {
    DemoServiceFixture backend;
    ManualClock clock;
    QTemporaryDir folder;
    FakeDataProtection protection;
    PreferenceStore preferences{folder.filePath(QStringLiteral("preferences.json")), protection};
    FixedDeviceInfo device;
    std::unique_ptr<ApiClient> api;

    AccountWorld() {
        preferences.open();
        api = std::make_unique<ApiClient>(preferences, clock, backend.baseUrl());
    }

    struct Account {
        QString token;
        QString recoveryPhrase;
    };

    /// Creates the account on the backend (not through the client) and signs the client in with it.
    Account signUp(const QString& userName, const QString& password = QStringLiteral("password123")) {
        const QJsonObject data = backend
                                     .call("POST", QStringLiteral("api/user_registration"),
                                           {{"username", userName},
                                            {"email", userName + QStringLiteral("@example.com")},
                                            {"display_name", userName},
                                            {"password", password},
                                            {"device_id", device.id.value_or(QString())}})
                                     .json()
                                     .value("data")
                                     .toObject();
        const Account account{data.value("access_token").toString(), data.value("recovery_phrase").toString()};
        signIn(account.token);
        return account;
    }

    void signIn(const QString& token) {
        preferences.write(PrefKey::bearerToken, token);
        api->updateHeader(true);
    }

    /// Requests the service received for `target` ("path?query", no leading slash).
    QList<demo::RecordedRequest> requestsTo(const QString& target) { return backend.requestsTo(target); }
    QJsonObject lastBodyTo(const QString& target) { return backend.lastBodyTo(target); }

    void answerWith(const QString& path, int status, const QJsonObject& body) {
        backend.service().setFault(path, demo::Fault::answer(status, QJsonDocument(body).toJson()));
    }
};
