/*
 * Splits a multipart/form-data body into FormPart values. parseMultipart takes the boundary from
 * the Content-Type parameters through boundaryOf, then walks the body from one delimiter to the
 * next. It hands each part's raw bytes to parsePart, which separates the headers from the content
 * and reads name and filename through dispositionValue. Any structural mismatch makes the whole
 * parse return nullopt, never a partial list.
 */
#include "demo/multipart.h"

#include <QRegularExpression>

namespace demo {
namespace {

// The media type check and the "boundary=" key are both case-insensitive, but the value keeps its
// case. Quotes are stripped only when both ends have one: boundary="abc" gives abc, and
// boundary="abc gives "abc.
QByteArray boundaryOf(const QByteArray& contentType) {
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data"))
        return {};
    for (const QByteArray& parameter : contentType.split(';')) {
        const QByteArray trimmed = parameter.trimmed();
        if (trimmed.toLower().startsWith("boundary=")) {
            QByteArray value = trimmed.mid(9);
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

/// The value of `key="..."` (or unquoted) in a Content-Disposition header.
QString dispositionValue(const QByteArray& disposition, const QString& key) {
    // The anchor on the start or on ';' keeps "name" from matching inside "filename". Group 1
    // holds a quoted value and group 2 an unquoted one. Group 1 is null, not empty, when the
    // unquoted form matched, so name="" still gives an empty name. With no match the result is a
    // null QString, which updateProfile uses to tell a missing filename from filename="".
    const QRegularExpression pattern(QStringLiteral("(?:^|;)\\s*%1=(?:\"([^\"]*)\"|([^;\\s]*))").arg(key),
                                     QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(QString::fromUtf8(disposition));
    if (!match.hasMatch())
        return {};
    return match.captured(1).isNull() ? match.captured(2) : match.captured(1);
}

// The headers end at the first blank line. Splitting on '\n' and trimming removes the '\r', and
// lines with no colon are skipped. Everything after the 4-byte separator is content, byte for
// byte. A part with no blank line fails the whole parse.
std::optional<FormPart> parsePart(const QByteArray& raw) {
    const qsizetype headerEnd = raw.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return std::nullopt;
    FormPart part;
    for (const QByteArray& line : raw.left(headerEnd).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-disposition") {
            part.name = dispositionValue(value, QStringLiteral("name"));
            part.fileName = dispositionValue(value, QStringLiteral("filename"));
        } else if (name == "content-type") {
            part.contentType = value;
        }
    }
    part.bytes = raw.mid(headerEnd + 4);
    return part;
}

} // namespace

std::optional<QList<FormPart>> parseMultipart(const QByteArray& contentType, const QByteArray& body) {
    const QByteArray boundary = boundaryOf(contentType);
    if (boundary.isEmpty())
        return std::nullopt;
    const QByteArray delimiter = "--" + boundary;
    // Any preamble before the first delimiter is ignored.
    qsizetype position = body.indexOf(delimiter);
    if (position < 0)
        return std::nullopt;
    QList<FormPart> parts;
    while (true) {
        // Each pass starts right after a delimiter: "--" ends the list, CRLF starts a part, and
        // anything else is malformed. With boundary "b", "--b\r\nH\r\n\r\nx\r\n--b--" gives one
        // part with bytes "x". The CRLF before the next delimiter belongs to the boundary, not the
        // content.
        position += delimiter.size();
        if (body.mid(position, 2) == "--")
            return parts; // closing delimiter
        if (body.mid(position, 2) != "\r\n")
            return std::nullopt;
        position += 2;
        const qsizetype next = body.indexOf("\r\n" + delimiter, position);
        if (next < 0)
            return std::nullopt;
        const auto part = parsePart(body.mid(position, next - position));
        if (!part)
            return std::nullopt;
        parts.append(*part);
        // This lands on the next delimiter itself, which the following pass steps over.
        position = next + 2;
    }
}

} // namespace demo
