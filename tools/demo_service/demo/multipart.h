#pragma once
// Reads a multipart/form-data body into its parts (RFC 7578), enough for form fields and file uploads.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace demo {

struct FormPart {
    QString name;
    QString fileName; // empty for plain fields
    QByteArray contentType;
    QByteArray bytes;
};

/// The parts of `body` given its Content-Type header; none when the header has no boundary or the body is malformed.
std::optional<QList<FormPart>> parseMultipart(const QByteArray& contentType, const QByteArray& body);

} // namespace demo
