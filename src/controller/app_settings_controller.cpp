#include "controller/app_settings_controller.h"

#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "data/api/endpoints.h"
#include "data/api/reply_finished.h"
#include "model/settings_model.h"
#include "core/log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <memory>

namespace {
/// The address as text; the empty text when the answer has none.
QString addressText(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isNull() || value.isUndefined())
        return QString();
    return value.toVariant().toString();
}

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};
} // namespace

AppSettingsController::AppSettingsController(QString apiBaseUrl, PreferenceStore& preferences)
    : m_apiBaseUrl(std::move(apiBaseUrl)), m_preferences(preferences) {}

QCoro::Task<> AppSettingsController::getSettingsData() {
    // The manager lives in this coroutine, so the request may outlive whoever started it; an answer that arrives
    // after this controller (and with it the store it writes) has gone changes nothing.
    QPointer<AppSettingsController> self(this);
    QNetworkAccessManager network;
    const QUrl address(m_apiBaseUrl + Endpoint::appSettings);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(network.get(QNetworkRequest(address)));
    co_await replyFinished(reply.get());
    if (!self)
        co_return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        logEvent("Splash", QStringLiteral("app settings not loaded: status %1").arg(status));
        co_return;
    }
    QString error;
    const std::optional<SettingsModel> model = settingsModelFromJson(QString::fromUtf8(reply->readAll()), &error);
    if (!model) {
        logEvent("Splash", QStringLiteral("app settings not read: %1").arg(error));
        co_return;
    }
    const SettingsData settings = model->data.value_or(SettingsData{});
    // In this order, and reaching the disk together.
    m_preferences.writeAll({{QString(PrefKey::privacyPolicy), addressText(settings.privacyPolicyUrl)},
                            {QString(PrefKey::termsCondition), addressText(settings.termsAndConditionsUrl)},
                            {QString(PrefKey::contractUrl), addressText(settings.contactUsUrl)},
                            {QString(PrefKey::faqUrl), addressText(settings.faqUrl)}});
}
