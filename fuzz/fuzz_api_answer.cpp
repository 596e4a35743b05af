// The API answer reader: any status, character set and body. The decoded JSON reads back the same after it is
// written, and the written order of the field keys lists exactly the keys Qt's parser found, each once.
#include "fuzz_check.h"

#include "data/api/answer_message.h"
#include "data/api/json_text.h"

#include <QJsonObject>
#include <QSet>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    static const QByteArray types[] = {"application/json",
                                       "application/json; charset=utf-16",
                                       "text/plain",
                                       "text/html; charset=\"iso-8859-1\"",
                                       "",
                                       "application/json; charset=bogus"};
    static const int statuses[] = {200, 401, 422, 500};
    RawHttpAnswer answer;
    answer.contentType = types[data[0] % std::size(types)];
    answer.status = statuses[data[1] % std::size(statuses)];
    answer.body = QByteArray(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    const std::optional<QString> text = AnswerMessage::decodeBody(answer);
    if (!text)
        return 0;
    const std::optional<QJsonValue> parsed = JsonText::parse(*text);
    AnswerMessage::extract(parsed, *text, QStringLiteral("Error occurred"));
    if (!parsed)
        return 0;
    FUZZ_CHECK(JsonText::parse(JsonText::serialise(*parsed)) == parsed);
    JsonText::textForm(*parsed);

    const QJsonValue fields = parsed->toObject().value(QLatin1StringView("data"));
    if (!fields.isObject())
        return 0;
    const QStringList order = JsonText::memberObjectKeyOrder(*text, QStringLiteral("data"));
    const QSet<QString> ordered(order.begin(), order.end());
    FUZZ_CHECK(ordered.size() == order.size());
    const QStringList parsedKeys = fields.toObject().keys();
    FUZZ_CHECK(ordered == QSet<QString>(parsedKeys.begin(), parsedKeys.end()));
    return 0;
}
