// The backend models: whatever JSON object arrives, a model that reads it writes a text that reads back to
// the same model and the same text (the stored "cached_user" and "selected_server" depend on it).
#include "fuzz_check.h"

#include "model/country.h"
#include "model/product_model.h"
#include "model/register_model.h"
#include "model/response_model.h"
#include "model/server_model.h"
#include "model/settings_model.h"
#include "model/user_model.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

namespace {

template <typename Model> void roundTrips(const QJsonObject& object) {
    const std::optional<Model> model = Model::fromJson(object);
    if (!model)
        return;
    const QByteArray text = model->toJson().toJsonText();
    const QJsonDocument document = QJsonDocument::fromJson(text);
    FUZZ_CHECK(document.isObject());
    const std::optional<Model> again = Model::fromJson(document.object());
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->toJson().toJsonText() == text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!document.isObject())
        return 0;
    const QJsonObject object = document.object();
    roundTrips<User>(object);
    roundTrips<UserModel>(object);
    roundTrips<Server>(object);
    roundTrips<ServerModel>(object);
    roundTrips<Country>(object);
    roundTrips<Product>(object);
    roundTrips<ProductModel>(object);
    roundTrips<RegisterModel>(object);
    roundTrips<SettingsModel>(object);
    roundTrips<Response1Model>(object);
    return 0;
}
