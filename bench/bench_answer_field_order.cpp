// How long an error answer with many field keys takes to become its message, on the UI thread: the written
// key order is read from the text, so the time must grow in step with the keys (twice the keys, twice the time),
// never with their square.

#include "data/api/answer_message.h"
#include "data/api/json_text.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

QByteArray errorAnswer(int keyCount) {
    QByteArray body = R"({"status":"error","data":{)";
    for (int i = 0; i < keyCount; ++i) {
        if (i > 0)
            body += ',';
        body += "\"field_" + QByteArray::number(i) + "\":[\"The field is invalid.\"]";
    }
    return body + "}}";
}

} // namespace

int main() {
    for (const int keys : {10000, 40000, 80000}) {
        const RawHttpAnswer answer{422, "application/json", errorAnswer(keys)};
        QElapsedTimer timer;
        timer.start();
        const auto text = AnswerMessage::decodeBody(answer);
        const auto message = AnswerMessage::extract(JsonText::parse(*text), *text, QStringLiteral("Error occurred"));
        std::printf("%6d keys (%5.1f MB): %6lld ms, message of %lld characters\n", keys,
                    static_cast<double>(answer.body.size()) / 1e6, static_cast<long long>(timer.elapsed()),
                    static_cast<long long>(message ? message->toString().size() : 0));
    }
    return 0;
}
