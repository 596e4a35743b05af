// The profile photo upload of the account page and the product list of the products page.
#include "controller/account_controller.h"

#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "data/api/api_client.h"
#include "data/api/endpoints.h"
#include "model/product_model.h"
#include "platform/file_picker.h"
#include "core/log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace {

/// What the user is told about a refused upload: the answer's "message", else its text, else the default.
QString uploadRefusal(const QString& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    if (document.isObject()) {
        const QJsonValue message = document.object().value(QLatin1StringView("message"));
        if (message.isUndefined())
            return AccountController::photoUpdateFailed;
        return message.isString() ? message.toString() : message.toVariant().toString();
    }
    return body.isEmpty() ? AccountController::photoUpdateFailed : body;
}

} // namespace

QCoro::Task<std::optional<QString>> AccountController::chooseProfilePhoto(FilePicker& picker) {
    QPointer<AccountController> self(this);
    // The chooser takes the focus away; coming back from it must not bring up the PIN lock.
    m_preferences.write(PrefKey::skipPinCheck, true);
    std::optional<QString> path = co_await picker.pickImage();
    if (!self)
        co_return std::nullopt;
    if (!path || path->isEmpty()) {
        m_preferences.write(PrefKey::skipPinCheck, false);
        co_return std::nullopt;
    }
    co_return path;
}

void AccountController::abandonProfilePhoto() {
    m_preferences.write(PrefKey::skipPinCheck, false);
}

QCoro::Task<Outcome<>> AccountController::uploadProfilePhoto(QString path) {
    QPointer<AccountController> self(this);
    const ApiResponse answer = co_await m_api.postMultipartData({}, path);
    if (!self)
        co_return Outcome<>::failure(photoUpdateFailed);
    m_preferences.write(PrefKey::skipPinCheck, false);
    if (!answer.isOk()) {
        logEvent("Auth", QStringLiteral("Profile photo refused: %1").arg(answer.statusCode));
        co_return Outcome<>::failure(uploadRefusal(answer.body));
    }
    co_await getUsers();
    co_return Outcome<>::success();
}

QCoro::Task<QList<Product>> AccountController::fetchProducts() {
    QPointer<AccountController> self(this);
    const ApiResponse answer = co_await m_api.getData(QString(Endpoint::products));
    if (!self || !answer.isOk())
        co_return QList<Product>();
    const std::optional<ProductModel> model = productModelFromJson(answer.body);
    if (!model)
        co_return QList<Product>();
    co_return QList<Product>(model->data.begin(), model->data.end());
}
