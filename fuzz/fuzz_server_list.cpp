// The server catalogue read straight from its text: whenever it gives a model, the general reading of the same
// text (a QJsonDocument, then the models) gives the same one, value kinds included.
#include "fuzz_check.h"

#include "model/json_fields.h"
#include "model/plain_server_list.h"
#include "model/server_model.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<ServerModel> plain = readPlainServerList(text);
    if (!plain)
        return 0;
    const std::optional<QJsonObject> object = JsonFields::parseObject(text, nullptr);
    FUZZ_CHECK(object.has_value());
    const std::optional<ServerModel> general = ServerModel::fromJson(*object);
    FUZZ_CHECK(general.has_value());
    FUZZ_CHECK(plain->toJson().toJsonText() == general->toJson().toJsonText());
    FUZZ_CHECK(plain->data.size() == general->data.size());
    for (std::size_t i = 0; i < plain->data.size(); ++i) {
        const Server& read = plain->data[i];
        const Server& expected = general->data[i];
        // Whole number or fraction, text or number: the kinds must match too (a selection compares them).
        FUZZ_CHECK(read.id.toVariant().typeId() == expected.id.toVariant().typeId() && read.id == expected.id);
        FUZZ_CHECK(read.countryId.toVariant().typeId() == expected.countryId.toVariant().typeId());
        FUZZ_CHECK(read.status.toVariant().typeId() == expected.status.toVariant().typeId());
        FUZZ_CHECK(read.createdAt == expected.createdAt && read.updatedAt == expected.updatedAt);
    }
    return 0;
}
