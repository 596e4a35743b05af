/*
 * Tests the WireGuard configuration builder: `parseConfig` takes ready WireGuard text or a JSON
 * object of settings and returns config text, `sectionAt` finds the section around a line, and
 * `isUsable` says whether the input can yield a config. Ready text is kept line by line, and DNS
 * and keepalive lines are added only where they are missing. JSON settings are validated and
 * written into a fixed skeleton. Each test captures the log, because what gets logged, and what
 * must never be logged, is part of the checked behaviour.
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
    void aValueThatIsNotItsSettingIsNeverWritten_data();
    void aValueThatIsNotItsSettingIsNeverWritten();
    void usability_data();
    void usability();
};

// Columns are the input, the exact text expected back, and a log message that must appear; an
// empty `logged` means no message is checked.
void EngineConfigTest::parseConfig_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("logged");

    QTest::newRow("empty") << QString() << QString() << QString();
    // With no section header, the text only comes back trimmed and nothing is added.
    QTest::newRow("text that is no configuration") << "  hello  "
                                                   << "hello" << QString();
    // Keys are matched in any case and after indentation, so these existing lines stop the
    // defaults. Only the first header loses its leading spaces; the inner lines keep theirs.
    QTest::newRow("dns and keepalive in any case and indentation")
        << "  [Interface]\n  dns = 9.9.9.9\n[Peer]\n\tpersistentkeepalive = 10\n"
        << "[Interface]\n  dns = 9.9.9.9\n[Peer]\n\tpersistentkeepalive = 10" << QString();
    // The DNS line goes straight under the header. With no peer section, no keepalive line is
    // added.
    QTest::newRow("interface without peer gets dns only")
        << "[Interface]\nPrivateKey = k\nAddress = 10.0.0.2/32"
        << "[Interface]\nDNS = 1.1.1.1, 1.0.0.1\nPrivateKey = k\nAddress = 10.0.0.2/32"
        << "[WG] Config had no DNS line — injected fallback resolvers";
    // The keepalive goes at the end of each peer section. A lowercase `[interface]` header is
    // still recognised, and its DNS line stops the DNS default.
    QTest::newRow("each peer gets its own keepalive")
        << "[interface]\nDNS = 1.1.1.1\n[Peer]\nPublicKey = a\n[Peer]\nPublicKey = b"
        << "[interface]\nDNS = 1.1.1.1\n[Peer]\nPublicKey = a\nPersistentKeepalive = 25\n[Peer]\nPublicKey = b\n"
           "PersistentKeepalive = 25"
        << "[WG] Config had no PersistentKeepalive — injected 25s";
    // Lines split only at `\n`, so each `\r` stays on its line while the added lines end in a bare
    // `\n`, which mixes the line endings.
    QTest::newRow("crlf text is split at line feeds only")
        << "[Interface]\r\nPrivateKey = k\r\n[Peer]\r\nPublicKey = a"
        << "[Interface]\r\nDNS = 1.1.1.1, 1.0.0.1\nPrivateKey = k\r\n[Peer]\r\nPublicKey = a\nPersistentKeepalive = 25"
        << "[WG] Config had no DNS line — injected fallback resolvers";
    // The trailing `\n` leaves an empty last line in the peer section, and the keepalive is added
    // after it, which gives the blank line before `PersistentKeepalive`.
    QTest::newRow("json ready text keeps its final line feed")
        << R"({"config": "[Interface]\nDNS = 9.9.9.9\n[Peer]\nPublicKey = a\n"})"
        << "[Interface]\nDNS = 9.9.9.9\n[Peer]\nPublicKey = a\n\nPersistentKeepalive = 25"
        << "[WG] Config had no PersistentKeepalive — injected 25s";
    QTest::newRow("json with no known keys gives the skeleton")
        << "{}"
        << "[Interface]\nPrivateKey = \nAddress = 10.0.0.2/32\nDNS = 1.1.1.1, 1.0.0.1\n\n[Peer]\nPublicKey = \n"
           "Endpoint = \nAllowedIPs = 0.0.0.0/0, ::/0\nPersistentKeepalive = 25\n"
        << QString();
    // A `config` value without `[Interface]` is dropped in favour of the other keys. The numeric
    // `mtu` becomes an MTU line after DNS, and the empty `preshared_key` writes no PresharedKey
    // line.
    QTest::newRow("json config text without interface is ignored")
        << R"({"config": "not a config", "private_key": "YWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWE=", "endpoint": "e:1", "mtu": 1420,
              "preshared_key": ""})"
        << "[Interface]\nPrivateKey = YWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWE=\nAddress = 10.0.0.2/32\nDNS = "
           "1.1.1.1, 1.0.0.1\nMTU = 1420\n"
           "\n[Peer]\nPublicKey = \nEndpoint = e:1\nAllowedIPs = 0.0.0.0/0, ::/0\nPersistentKeepalive = 25\n"
        << QString();
    // Where several keys name one setting, `private_key` beats `wg_private_key` and `wg_endpoint`
    // beats `server`. A null `address` falls through to `wg_address`, but an empty
    // `wg_allowed_ips` counts as present and is written empty.
    QTest::newRow("json keys in lookup order, null skipped")
        << R"({"wg_private_key": "YmJiYmJiYmJiYmJiYmJiYmJiYmJiYmJiYmJiYmJiYmI=", "private_key": "YWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWE=", "server": "s:1",
              "wg_endpoint": "w:2", "persistent_keepalive": 15, "preshared_key": "cHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHA=", "wg_dns": "9.9.9.9",
              "address": null, "wg_address": "10.1.1.1/32", "server_public_key": "c3Nzc3Nzc3Nzc3Nzc3Nzc3Nzc3Nzc3Nzc3Nzc3Nzc3M=",
              "wg_allowed_ips": ""})"
        << "[Interface]\nPrivateKey = YWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWE=\nAddress = 10.1.1.1/32\nDNS = "
           "9.9.9.9\n\n[Peer]\n"
           "PublicKey = c3Nzc3Nzc3Nzc3Nzc3Nzc3Nzc3Nzc3Nzc3Nzc3Nzc3M=\nPresharedKey = "
           "cHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHA=\n"
           "Endpoint = w:2\nAllowedIPs = \nPersistentKeepalive = 15\n"
        << QString();
    // Text that starts like JSON but fails to parse is returned as it was, and the parse error is
    // logged.
    QTest::newRow("malformed json passes unchanged") << "{oops"
                                                     << "{oops"
                                                     << "[WG] JSON parse error: ";
    QTest::newRow("json that is not an object") << "[1, 2]"
                                                << "[1, 2]" << QString();
}

// Besides checking the expected message, every log line is scanned so that no line carries the
// word PrivateKey or the key value used in the JSON rows.
void EngineConfigTest::parseConfig() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QFETCH(QString, logged);
    LogCapture log;
    QCOMPARE(WgConfigBuilder::parseConfig(VpnConfig{input}).text, expected);
    if (!logged.isEmpty())
        QVERIFY2(!log.matching(logged).isEmpty(), qPrintable(log.lines().join(QLatin1Char('\n'))));
    for (const QString& line : log.lines())
        QVERIFY2(!line.contains(QLatin1String("PrivateKey")) &&
                     !line.contains(QLatin1String("YWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWE=")),
                 qPrintable(line));
}

void EngineConfigTest::sectionAtFindsTheEnclosingHeader() {
    const QStringList lines{QStringLiteral("x"), QStringLiteral(" [Peer] "), QStringLiteral("a"), QStringLiteral("[b")};
    QCOMPARE(WgConfigBuilder::sectionAt(lines, 0), QString());
    QCOMPARE(WgConfigBuilder::sectionAt(lines, 3), QStringLiteral("[Peer]"));
}

// Each row gives a JSON value that is not a valid instance of its setting, paired with the reason
// that must be logged for it.
void EngineConfigTest::aValueThatIsNotItsSettingIsNeverWritten_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("reason");
    // A line break inside the value would put a new setting line into the written text.
    QTest::newRow("a hook line in the endpoint") << R"({"endpoint": "203.0.113.5:51820\nPostUp = calc.exe"})"
                                                 << "endpoint: contains a line break";
    QTest::newRow("a second peer in the address")
        << R"({"address": "10.0.0.2/32\n[Peer]\nEndpoint = 198.51.100.9:51820"})"
        << "address: contains a line break";
    // A lone carriage return counts as a line break as well.
    QTest::newRow("a carriage return in the dns") << R"({"wg_dns": "1.1.1.1\rPostDown = x"})"
                                                  << "wg_dns: contains a line break";
    QTest::newRow("a key that is not one") << R"({"public_key": "abc"})"
                                           << "public_key: not a WireGuard key";
    QTest::newRow("an endpoint without a port") << R"({"endpoint": "203.0.113.5"})"
                                                << "endpoint: not a host and port";
    // The octet 300 is out of range, so the whole address list is refused.
    QTest::newRow("an address that is not one") << R"({"address": "10.0.0.300/32"})"
                                                << "address: not a list of addresses";
    QTest::newRow("an mtu out of range") << R"({"mtu": 70000})"
                                         << "mtu: not an MTU";
    // A keepalive given as text, here with a trailing comment, is refused rather than written
    // through.
    QTest::newRow("a keepalive that is text") << R"({"persistent_keepalive": "25 # x"})"
                                              << "persistent_keepalive: not a keepalive interval";
}

// A single bad value spoils the whole input: the built text is empty, `isUsable` is false, and the
// reason is logged.
void EngineConfigTest::aValueThatIsNotItsSettingIsNeverWritten() {
    QFETCH(QString, input);
    QFETCH(QString, reason);
    LogCapture log;
    QCOMPARE(WgConfigBuilder::parseConfig(VpnConfig{input}).text, QString());
    QVERIFY(!WgConfigBuilder::isUsable(VpnConfig{input}));
    QVERIFY2(!log.matching(QStringLiteral("[WG] Unusable configuration value (%1").arg(reason)).isEmpty(),
             qPrintable(log.lines().join(QLatin1Char('\n'))));
}

void EngineConfigTest::usability_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("usable");
    QTest::newRow("empty") << "" << false;
    // Text with an `[Interface]` header counts as usable even when it holds only a private key.
    QTest::newRow("a ready text") << "[Interface]\nPrivateKey = x\n" << true;
    // Refused here even though `parseConfig` still returns this text trimmed.
    QTest::newRow("text that is no configuration") << "hello" << false;
    QTest::newRow("malformed json") << "{oops" << false;
    QTest::newRow("json with a ready text") << R"({"config": "[Interface]\nDNS = 9.9.9.9\n"})" << true;
    // A host name endpoint, mixed IPv4 and IPv6 addresses, and a DNS list holding a search domain
    // are all accepted.
    QTest::newRow("json settings") << R"({"endpoint": "vpn.example.com:51820", "address": "10.0.0.2/32, fd00::2/128",
                                         "dns": "1.1.1.1, corp.example", "mtu": 1420})"
                                   << true;
    // A bracketed IPv6 host followed by a port counts as a host and port.
    QTest::newRow("an ipv6 endpoint") << R"({"endpoint": "[2001:db8::1]:51820"})" << true;
}

// `isUsable` must log nothing, even for malformed JSON, which `parseConfig` logs a parse error
// for.
void EngineConfigTest::usability() {
    QFETCH(QString, input);
    QFETCH(bool, usable);
    LogCapture log;
    QCOMPARE(WgConfigBuilder::isUsable(VpnConfig{input}), usable);
    QVERIFY(log.lines().isEmpty());
}

QTEST_GUILESS_MAIN(EngineConfigTest)
#include "tst_engine_config.moc"
