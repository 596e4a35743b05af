#pragma once
// Turning a raw backend answer into the text an ApiResponse carries: body decoding by character set and the
// error message extraction (the server's "message", or the field errors listed in its "data").

#include "data/api/api_response.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace AnswerMessage {
/// The body as text in the answer's character set; nothing when the bytes are not valid in it.
std::optional<QString> decodeBody(const RawHttpAnswer& answer);

/// The message of an error answer, still as a JSON value (a non-text "message" is the caller's failure).
/// `parsed` is the answer's JSON (nothing when it was not JSON), `text` its decoded body, `fallback` the
/// default of the status class. Nothing when the JSON is not an object and so has no members to read.
std::optional<QJsonValue> extract(const std::optional<QJsonValue>& parsed, const QString& text,
                                  const QString& fallback);
} // namespace AnswerMessage
