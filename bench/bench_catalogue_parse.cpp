// How long the server list takes to become models: a 1000-server catalogue answer (about 1.5 MB, shaped like
// the backend's) through serverModelFromJson, as the home screen does after each fetch, next to Qt's own
// QJsonDocument::fromJson of the same text (the floor: any parse reads the document at least once). One warm-up
// pair, then pairs that alternate which side goes first; thread CPU time. Prints "parse_ratio <models/fromJson>",
// the median of the pairs' ratios, and "general_parse_ratio", the same for the general way (a QJsonDocument, then
// the models) that answers other than plain JSON take.

#include "model/json_fields.h"
#include "model/server_model.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

QString catalogueAnswer(int serverCount) {
    QJsonArray servers;
    // Stands in for the certificate authority block real OpenVPN settings carry.
    const QString certificate = QString(QByteArray(300, 'c').toBase64());
    for (int i = 0; i < serverCount; ++i) {
        const int country = i % 60;
        const QString configuration =
            QStringLiteral("[Interface]\nPrivateKey = %1\nAddress = 10.%2.%3.2/32\nDNS = 1.1.1.1, 1.0.0.1\n"
                           "MTU = 1420\n\n[Peer]\nPublicKey = %4\nPresharedKey = %5\nAllowedIPs = 0.0.0.0/0, ::/0\n"
                           "Endpoint = vpn-%6.example.net:51820\nPersistentKeepalive = 25\n")
                .arg(QString(QByteArray(32, char('a' + i % 26)).toBase64()))
                .arg(i / 250)
                .arg(i % 250)
                .arg(QString(QByteArray(32, char('k' + i % 13)).toBase64()))
                .arg(QString(QByteArray(32, char('p' + i % 7)).toBase64()))
                .arg(i);
        servers.append(QJsonObject{
            {"id", i % 2 ? QJsonValue(i) : QJsonValue(QString::number(i))},
            {"country_id", country},
            {"vpn_country", QStringLiteral("Location %1").arg(country)},
            {"name", QStringLiteral("Server %1").arg(i)},
            {"vpn_credentials_username", QStringLiteral("user%1").arg(i)},
            {"vpn_credentials_password", QString(QByteArray(24, char('b' + i % 20)).toBase64())},
            {"udp_configuration", QStringLiteral("client\ndev tun\nproto udp\nremote vpn-%1.example.net 1194\n"
                                                 "resolv-retry infinite\nnobind\npersist-key\npersist-tun\n"
                                                 "cipher AES-256-GCM\nverb 3\n<ca>\n%2\n</ca>\n")
                                      .arg(i)
                                      .arg(certificate)},
            {"tcp_configuration", QStringLiteral("client\ndev tun\nproto tcp\nremote vpn-%1.example.net 443\n"
                                                 "resolv-retry infinite\nnobind\npersist-key\npersist-tun\n"
                                                 "cipher AES-256-GCM\nverb 3\n")
                                      .arg(i)},
            {"ikev2_server_address", QStringLiteral("ike-%1.example.net").arg(i)},
            {"wireguard_configuration", configuration},
            {"status", 1},
            {"created_at", "2024-01-15T10:30:00.000000Z"},
            {"updated_at", "2024-06-01T08:00:00.000000Z"},
            {"country", QJsonObject{{"id", country},
                                    {"name", QStringLiteral("Country %1").arg(country)},
                                    {"icon", QStringLiteral("storage/flags/%1.png").arg(country)},
                                    {"status", 1},
                                    {"created_at", "2023-11-02T12:00:00.000000Z"},
                                    {"updated_at", "2023-11-02T12:00:00.000000Z"}}},
        });
    }
    const QJsonObject answer{
        {"status", "success"},
        {"message", "Servers fetched"},
        {"pagination",
         QJsonObject{{"total_items", serverCount}, {"items_per_page", 1000}, {"current_page", 1}, {"total_pages", 1}}},
        {"data", servers},
    };
    return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

// CPU time of this thread: on a busy shared machine it leaves out the time other processes held the core.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main() {
    const QString answer = catalogueAnswer(1000);
    constexpr int runs = 21;
    std::vector<double> wall, cpu, floorCpu, pairRatio, generalRatio;
    for (int run = 0; run <= runs; ++run) {
        // The two sides take turns going first, so that neither always starts on what the other left behind
        // (freed memory, cache contents).
        const bool floorFirst = run % 2 == 1;
        double plainMs = 0;
        const auto timeFloor = [&] {
            const double cpuStart = threadCpuMs();
            const QJsonDocument plain = QJsonDocument::fromJson(answer.toUtf8());
            plainMs = threadCpuMs() - cpuStart;
            return !plain.isNull();
        };
        if (floorFirst && !timeFloor())
            return 1;
        QElapsedTimer timer;
        const double cpuStart = threadCpuMs();
        timer.start();
        const auto model = serverModelFromJson(answer);
        const double wallMs = double(timer.nsecsElapsed()) / 1e6;
        const double cpuMs = threadCpuMs() - cpuStart;
        if (!model || model->data.size() != 1000) {
            std::fprintf(stderr, "catalogue did not parse\n");
            return 1;
        }
        if (!floorFirst && !timeFloor())
            return 1;
        // The general way (a QJsonDocument, then the models), which answers that are not plain JSON take.
        const double generalStart = threadCpuMs();
        const auto object = JsonFields::parseObject(answer, nullptr);
        const auto general = object ? ServerModel::fromJson(*object) : std::nullopt;
        const double generalMs = threadCpuMs() - generalStart;
        if (!general || general->data.size() != 1000)
            return 1;
        if (run == 0)
            continue;
        generalRatio.push_back(generalMs / plainMs);
        wall.push_back(wallMs);
        cpu.push_back(cpuMs);
        floorCpu.push_back(plainMs);
        pairRatio.push_back(cpuMs / plainMs);
    }
    std::printf("catalogue parse: 1000 servers, %.2f MB answer, %d pairs: median %.2f ms wall (min %.2f), "
                "median %.2f ms CPU (min %.2f); QJsonDocument::fromJson alone median %.2f ms CPU\n",
                double(answer.toUtf8().size()) / (1024.0 * 1024.0), runs, median(wall),
                *std::min_element(wall.begin(), wall.end()), median(cpu), *std::min_element(cpu.begin(), cpu.end()),
                median(floorCpu));
    // Each pair's own ratio, then their median: the two sides of a pair ran moments apart, so a burst of load on
    // the machine moves both, where a ratio of the two medians can take them from different moments.
    std::printf("parse_ratio %.2f (ratio of the medians %.2f)\n", median(pairRatio), median(cpu) / median(floorCpu));
    std::printf("general_parse_ratio %.2f\n", median(generalRatio));
    return 0;
}
