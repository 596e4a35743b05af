// The demo service's request readers: the first line is a Content-Type header, the rest a body. A multipart
// body yields parts cut from the body itself, and a JSON body reads back the same after it is written.
#include "fuzz_check.h"

#include "demo/http_message.h"
#include "demo/multipart.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype newline = input.indexOf('\n');
    const QByteArray header = newline < 0 ? input : input.left(newline);
    const QByteArray body = newline < 0 ? QByteArray() : input.mid(newline + 1);

    if (const auto parts = demo::parseMultipart(header, body)) {
        for (const demo::FormPart& part : *parts)
            FUZZ_CHECK(body.contains(part.bytes));
    }

    demo::HttpRequest request;
    request.headers.insert("authorization", header);
    request.body = body;
    const QString token = request.bearerToken();
    FUZZ_CHECK(token.isEmpty() || header.trimmed().startsWith("Bearer "));
    if (const auto object = request.jsonObject()) {
        request.body = QJsonDocument(*object).toJson(QJsonDocument::Compact);
        FUZZ_CHECK(request.jsonObject() == object);
    }
    return 0;
}
