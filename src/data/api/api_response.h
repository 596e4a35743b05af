#pragma once
// The answer of every backend call: the server's status (or 503 / 401 made by the client) and either the
// server's JSON re-serialised (status 200) or a one-line error text.

#include <QString>

struct ApiResponse {
    int statusCode = 0;
    QString body;

    bool isOk() const { return statusCode == 200; }
    friend bool operator==(const ApiResponse&, const ApiResponse&) = default;
};

/// An HTTP answer as it came off the wire, before normalisation.
struct RawHttpAnswer {
    int status = 0;
    QByteArray contentType; // the Content-Type header, empty when absent
    QByteArray body;
};
