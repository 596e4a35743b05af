/*
 * Reads the server catalogue answer: status, message, a Pagination object and the list of Server.
 * serverModelFromJson first tries the plain reader straight on the text. Only when that reader
 * refuses does it parse a QJsonObject and go through ServerModel::fromJson, which reads each entry
 * as a Server.
 */
#include "model/server_model.h"

#include "model/json_fields.h"
#include "model/plain_server_list.h"

using namespace Qt::StringLiterals;
using JsonFields::orNull;

std::optional<Pagination> Pagination::fromJson(const QJsonObject& json, QString* error) {
    JsonFields::Reader read(json);
    Pagination pagination;
    // Read with any and written back by toJson without orNull, so each pagination member keeps
    // whatever JSON value arrived.
    pagination.totalItems = read.any("total_items"_L1);
    pagination.itemsPerPage = read.any("items_per_page"_L1);
    pagination.currentPage = read.any("current_page"_L1);
    pagination.totalPages = read.any("total_pages"_L1);
    return read.finish(std::move(pagination), error);
}

OrderedJson Pagination::toJson() const {
    OrderedJson json;
    json.add(u"total_items"_s, totalItems)
        .add(u"items_per_page"_s, itemsPerPage)
        .add(u"current_page"_s, currentPage)
        .add(u"total_pages"_s, totalPages);
    return json;
}

std::optional<ServerModel> ServerModel::fromJson(const QJsonObject& json, QString* error) {
    JsonFields::Reader read(json);
    ServerModel model;
    model.status = read.text("status"_L1);
    model.message = read.text("message"_L1);
    model.pagination = read.object<Pagination>("pagination"_L1);
    model.data = read.list<Server>("data"_L1);
    return read.finish(std::move(model), error);
}

OrderedJson ServerModel::toJson() const {
    OrderedJson json;
    json.add(u"status"_s, orNull(status)).add(u"message"_s, orNull(message));
    JsonFields::addObject(json, u"pagination"_s, pagination);
    std::vector<OrderedJson> servers;
    servers.reserve(data.size());
    for (const Server& server : data)
        servers.push_back(server.toJson());
    json.add(u"data"_s, servers);
    return json;
}

std::optional<ServerModel> serverModelFromJson(const QString& text, QString* error) {
    // The backend's plain answer is read straight into models; anything else the general way.
    if (std::optional<ServerModel> model = readPlainServerList(text))
        return model;
    // This is reached only when the plain reader refused. That reader takes no error pointer, so
    // error is set only on this path, and the text is read again from its start.
    const auto object = JsonFields::parseObject(text, error);
    return object ? ServerModel::fromJson(*object, error) : std::nullopt;
}
