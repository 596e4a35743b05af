#pragma once
// The server catalogue answer read straight from its text into models, without building a QJsonDocument first:
// the list holds a thousand servers and comes with every start and refresh, and the document alone costs more than
// making the models. Only plain JSON of the expected shape is read this way; on anything else (a syntax error, a
// value of another kind than the model takes, a number that is not a small whole number, a key given twice in one
// object, a character or escape that parsers may read differently, deep nesting) it gives nothing, and
// serverModelFromJson reads the text the general way, whose results and error texts stay the reference.

#include "model/server_model.h"

#include <QStringView>

#include <optional>

std::optional<ServerModel> readPlainServerList(QStringView text);
