#pragma once
// The server catalogue answer ("api/servers?per_page=1000") and its paging block.

#include "model/ordered_json.h"
#include "model/server.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <vector>

struct Pagination {
    QJsonValue totalItems;
    QJsonValue itemsPerPage;
    QJsonValue currentPage;
    QJsonValue totalPages;

    static std::optional<Pagination> fromJson(const QJsonObject& json, QString* error = nullptr);
    OrderedJson toJson() const;
};

struct ServerModel {
    std::optional<QString> status;
    std::optional<QString> message;
    std::optional<Pagination> pagination;
    std::vector<Server> data; // the backend's order; missing or null reads as empty

    static std::optional<ServerModel> fromJson(const QJsonObject& json, QString* error = nullptr);
    OrderedJson toJson() const;
};

/// Nothing when the text is not a JSON object or a field has the wrong type.
std::optional<ServerModel> serverModelFromJson(const QString& text, QString* error = nullptr);
