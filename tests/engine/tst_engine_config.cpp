/*
 * Tests WgConfigBuilder::parseConfig against table rows, each giving raw input, the config text
 * expected back, and a log message that must appear; LogCapture collects log lines while each row
 * runs. Rows cover plain config text, where missing DNS and per-peer keepalive lines are inserted.
 * They also cover JSON objects whose known keys fill a fixed skeleton, and inputs that pass
 * through unchanged. Every row also checks that no captured line carries a private key. A separate
 * test checks sectionAt, which finds the header above a given line.
 */
#include "log_capture.h"

#include "service/wireguard/config_builder.h"

#include <QTest>

class EngineConfigTest : public QObject {
    Q_OBJECT
private slots:
    void parseConfig_data();
    void parseConfig();
    void sectionAtFindsTheEnclosingHeader();
};

void EngineConfigTest::parseConfig_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("logged");

    // An empty logged column means no particular message is required for that row.
    QTest::newRow("empty") << QString() << QString() << QString();
    // Text with no section header comes back only trimmed.
    QTest::newRow("text that is no configuration") << "  hello  "
                                                   << "hello" << QString();
    // Keys are matched regardless of case and leading whitespace, so the existing dns and
    // keepalive lines prevent any insertion. The output is also trimmed at both ends.
    QTest::newRow("dns and keepalive in any case and indentation")
        << "  [Interface]\n  dns = 9.9.9.9\n[Peer]\n\tpersistentkeepalive = 10\n"
        << "[Interface]\n  dns = 9.9.9.9\n[Peer]\n\tpersistentkeepalive = 10" << QString();
    // DNS goes right after the [Interface] header. No keepalive is added, because there is no
    // [Peer] section.
    QTest::newRow("interface without peer gets dns only")
        << "[Interface]\nPrivateKey = k\nAddress = 10.0.0.2/32"
        << "[Interface]\nDNS = 1.1.1.1, 1.0.0.1\nPrivateKey = k\nAddress = 10.0.0.2/32"
        << "[WG] Config had no DNS line — injected fallback resolvers";
    // Headers match regardless of case, as with [interface], and keepalive is appended at the end
    // of every peer block, not just the last one.
    QTest::newRow("each peer gets its own keepalive")
        << "[interface]\nDNS = 1.1.1.1\n[Peer]\nPublicKey = a\n[Peer]\nPublicKey = b"
        << "[interface]\nDNS = 1.1.1.1\n[Peer]\nPublicKey = a\nPersistentKeepalive = 25\n[Peer]\nPublicKey = b\n"
           "PersistentKeepalive = 25"
        << "[WG] Config had no PersistentKeepalive — injected 25s";
    // Splitting on \n leaves \r on the original lines while inserted lines end in a bare \n, so
    // the output mixes line endings.
    QTest::newRow("crlf text is split at line feeds only")
        << "[Interface]\r\nPrivateKey = k\r\n[Peer]\r\nPublicKey = a"
        << "[Interface]\r\nDNS = 1.1.1.1, 1.0.0.1\nPrivateKey = k\r\n[Peer]\r\nPublicKey = a\nPersistentKeepalive = 25"
        << "[WG] Config had no DNS line — injected fallback resolvers";
    // A JSON config string containing [Interface] is used as the text. Its final newline stays, so
    // the appended keepalive follows an empty line.
    QTest::newRow("json ready text keeps its final line feed")
        << R"({"config": "[Interface]\nDNS = 9.9.9.9\n[Peer]\nPublicKey = a\n"})"
        << "[Interface]\nDNS = 9.9.9.9\n[Peer]\nPublicKey = a\n\nPersistentKeepalive = 25"
        << "[WG] Config had no PersistentKeepalive — injected 25s";
    // An object with no recognised key yields the whole skeleton with empty values and defaults,
    // ending in a newline and logging nothing.
    QTest::newRow("json with no known keys gives the skeleton")
        << "{}"
        << "[Interface]\nPrivateKey = \nAddress = 10.0.0.2/32\nDNS = 1.1.1.1, 1.0.0.1\n\n[Peer]\nPublicKey = \n"
           "Endpoint = \nAllowedIPs = 0.0.0.0/0, ::/0\nPersistentKeepalive = 25\n"
        << QString();
    // The config string is skipped because it lacks [Interface]. mtu becomes an MTU line, and an
    // empty preshared_key writes no PresharedKey line.
    QTest::newRow("json config text without interface is ignored")
        << R"({"config": "not a config", "private_key": "pk", "endpoint": "e:1", "mtu": 1420, "preshared_key": ""})"
        << "[Interface]\nPrivateKey = pk\nAddress = 10.0.0.2/32\nDNS = 1.1.1.1, 1.0.0.1\nMTU = 1420\n\n[Peer]\n"
           "PublicKey = \nEndpoint = e:1\nAllowedIPs = 0.0.0.0/0, ::/0\nPersistentKeepalive = 25\n"
        << QString();
    // Where several keys feed one field, lookup order wins over JSON order: private_key beats
    // wg_private_key, wg_endpoint beats server, and wg_address is taken because address is null.
    // An empty wg_allowed_ips still writes an empty AllowedIPs.
    QTest::newRow("json keys in lookup order, null skipped")
        << R"({"wg_private_key": "b", "private_key": "a", "server": "s", "wg_endpoint": "w", "persistent_keepalive": 15,
              "preshared_key": "psk", "wg_dns": "9.9.9.9", "address": null, "wg_address": "10.1.1.1/32",
              "server_public_key": "spk", "wg_allowed_ips": ""})"
        << "[Interface]\nPrivateKey = a\nAddress = 10.1.1.1/32\nDNS = 9.9.9.9\n\n[Peer]\nPublicKey = spk\n"
           "PresharedKey = psk\nEndpoint = w\nAllowedIPs = \nPersistentKeepalive = 15\n"
        << QString();
    // Unparseable JSON is returned as it was, and the parse error is logged.
    QTest::newRow("malformed json passes unchanged") << "{oops"
                                                     << "{oops"
                                                     << "[WG] JSON parse error: ";
    QTest::newRow("json that is not an object") << "[1, 2]"
                                                << "[1, 2]" << QString();
}

void EngineConfigTest::parseConfig() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QFETCH(QString, logged);
    // Capture starts before the call, so everything parseConfig logs is collected.
    LogCapture log;
    QCOMPARE(WgConfigBuilder::parseConfig(VpnConfig{input}).text, expected);
    if (!logged.isEmpty())
        QVERIFY2(!log.matching(logged).isEmpty(), qPrintable(log.lines().join(QLatin1Char('\n'))));
    // This applies to every row: no log line may contain PrivateKey or the quoted private key
    // value of the JSON row.
    for (const QString& line : log.lines())
        QVERIFY2(!line.contains(QLatin1String("PrivateKey")) && !line.contains(QLatin1String("\"pk\"")),
                 qPrintable(line));
}

void EngineConfigTest::sectionAtFindsTheEnclosingHeader() {
    const QStringList lines{QStringLiteral("x"), QStringLiteral(" [Peer] "), QStringLiteral("a"), QStringLiteral("[b")};
    // Index 0 has no header above it, so the result is empty. For index 3, "[b" is not a full
    // header, so the trimmed [Peer] above it is returned.
    QCOMPARE(WgConfigBuilder::sectionAt(lines, 0), QString());
    QCOMPARE(WgConfigBuilder::sectionAt(lines, 3), QStringLiteral("[Peer]"));
}

QTEST_GUILESS_MAIN(EngineConfigTest)
#include "tst_engine_config.moc"
