/*
 * Tests two pieces of tunnel setup with table-driven QTest rows. The first is the range
 * subtraction that leaves what is routed minus what is excluded, printed as CIDR blocks. The
 * second is the config rewrite that applies stored excluded ranges to a peer's AllowedIPs. Helpers
 * turn comma-separated text into IpRange lists and back, joined with ", ", so each row states its
 * ranges and its expected result as plain text.
 */
#include "log_capture.h"

#include "service/wireguard/allowed_ips_complement.h"
#include "service/wireguard/config_builder.h"

#include <QRegularExpression>
#include <QTest>

namespace {
// Each piece is trimmed, so "a, b" and "a,b" parse alike. Empty pieces are dropped, so QString()
// gives an empty list.
QList<IpRange> ranges(const QString& texts) {
    QList<IpRange> list;
    for (const QString& text : texts.split(QLatin1Char(','), Qt::SkipEmptyParts))
        list << *IpRange::parse(text.trimmed());
    return list;
}

QString texts(const QList<IpRange>& list) {
    QStringList result;
    for (const IpRange& range : list)
        result << range.toString();
    return result.join(QStringLiteral(", "));
}

const QString everything = QStringLiteral("0.0.0.0/0, ::/0");
} // namespace

class TestAllowedIpsComplement : public QObject {
    Q_OBJECT
private slots:
    void leavesExactlyWhatIsNotExcluded_data() {
        QTest::addColumn<QString>("routed");
        QTest::addColumn<QString>("excluded");
        QTest::addColumn<QString>("kept");
        QTest::newRow("nothing excluded") << everything << QString() << "0.0.0.0/0, ::/0";
        QTest::newRow("one private range")
            << everything << "10.0.0.0/8"
            << "0.0.0.0/5, 8.0.0.0/7, 11.0.0.0/8, 12.0.0.0/6, 16.0.0.0/4, 32.0.0.0/3, 64.0.0.0/2, 128.0.0.0/1, ::/0";
        QTest::newRow("overlapping and touching ranges count once")
            << "0.0.0.0/0"
            << "10.1.0.0/16, 10.0.0.0/8, 11.0.0.0/8, 10.0.0.0/9"
            << "0.0.0.0/5, 8.0.0.0/7, 12.0.0.0/6, 16.0.0.0/4, 32.0.0.0/3, 64.0.0.0/2, 128.0.0.0/1";
        QTest::newRow("ranges covering everything") << everything << "::/0, 0.0.0.0/1, 128.0.0.0/1" << QString();
        QTest::newRow("ipv6 alone") << everything << "2000::/3"
                                    << "0.0.0.0/0, ::/3, 4000::/2, 8000::/1";
        // The /30 holds .64 to .67. Taking out .66 leaves .64–.65 as one /31 and .67 alone.
        QTest::newRow("one host out of a small block") << "203.0.113.64/30"
                                                       << "203.0.113.66"
                                                       << "203.0.113.64/31, 203.0.113.67/32";
        // Adjacent halves merge into their parent block, and the output is ordered by address
        // whatever the input order.
        QTest::newRow("halves become their block") << "128.0.0.0/1, 0.0.0.0/1" << QString() << "0.0.0.0/0";
        QTest::newRow("excluded outside what is routed") << "10.0.0.0/8"
                                                         << "192.168.0.0/16, fd00::/8"
                                                         << "10.0.0.0/8";
    }
    void leavesExactlyWhatIsNotExcluded() {
        QFETCH(QString, routed);
        QFETCH(QString, excluded);
        QFETCH(QString, kept);
        QCOMPARE(texts(AllowedIpsComplement::subtract(ranges(routed), ranges(excluded))), kept);
    }

    void aTunnelWithExcludedRangesRoutesTheRestInside_data() {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QStringList>("excluded");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("logged");
        const QString head = QStringLiteral("[Interface]\nPrivateKey = k\nDNS = 10.66.0.1, corp.example\n\n[Peer]\n");
        QTest::newRow("no range leaves the text as it was")
            << head + "AllowedIPs = 0.0.0.0/0, ::/0\nEndpoint = 192.0.2.1:51820" << QStringList() << QString()
            << QString();
        QTest::newRow("the endpoint leaves the tunnel")
            << head + "AllowedIPs = 198.51.100.0/30\nEndpoint = 198.51.100.1:51820" << QStringList{"198.51.100.3/32"}
            << "AllowedIPs = 198.51.100.0/32, 198.51.100.2/32" << QString();
        // The bracketed endpoint 2001:db8::1 is removed from ::0–::3. fd00::/8 lies outside the
        // routed block and changes nothing.
        QTest::newRow("an ipv6 endpoint in brackets")
            << head + "AllowedIPs = 2001:db8::/126\nEndpoint = [2001:db8::1]:51820" << QStringList{"fd00::/8"}
            << "AllowedIPs = 2001:db8::/128, 2001:db8::2/127" << QString();
        QTest::newRow("the tunnel's resolver stays inside a range around it")
            << head + "AllowedIPs = 10.66.0.0/30\nEndpoint = 192.0.2.1:51820" << QStringList{"10.66.0.0/16"}
            << "AllowedIPs = 10.66.0.1/32" << QString();
        QTest::newRow("everything excluded keeps only the resolver")
            << head + "AllowedIPs = 0.0.0.0/0, ::/0\nEndpoint = 192.0.2.1:51820" << QStringList{"0.0.0.0/0", "::/0"}
            << "AllowedIPs = 10.66.0.1/32" << QString();
        QTest::newRow("several AllowedIPs lines become one")
            << head + "AllowedIPs = 10.0.0.0/9\nEndpoint = 192.0.2.1:51820\nallowedips = 10.128.0.0/9"
            << QStringList{"10.0.0.0/10"} << "AllowedIPs = 10.64.0.0/10, 10.128.0.0/9" << QString();
        QTest::newRow("an endpoint name cannot be kept out: nothing excluded")
            << head + "AllowedIPs = 0.0.0.0/0\nEndpoint = vpn.example:51820" << QStringList{"10.0.0.0/8"} << QString()
            << "[WG] Endpoint is no address; no range excluded for this peer";
        QTest::newRow("unreadable AllowedIPs: nothing excluded")
            << head + "AllowedIPs = 0.0.0.0/0, banana\nEndpoint = 192.0.2.1:51820" << QStringList{"10.0.0.0/8"}
            << QString() << "[WG] AllowedIPs not readable; no range excluded for this peer";
        // Neither stored entry is taken. With no usable range the text is returned as it was, and
        // the endpoint is not cut out either.
        QTest::newRow("a damaged stored range is skipped")
            << head + "AllowedIPs = 0.0.0.0/0\nEndpoint = 192.0.2.1:51820" << QStringList{"10.0.0.1/8", "nonsense"}
            << QString() << QString();
    }
    void aTunnelWithExcludedRangesRoutesTheRestInside() {
        QFETCH(QString, config);
        QFETCH(QStringList, excluded);
        QFETCH(QString, expected);
        QFETCH(QString, logged);
        LogCapture log;
        const QString written = WgConfigBuilder::excludeRanges(config, excluded);
        // An empty expected value means the text must come back unchanged.
        if (expected.isEmpty()) {
            QCOMPARE(written, config);
        } else {
            // The expected text is built from the input: lines starting with lowercase
            // "allowedips" are dropped, and the whole "AllowedIPs = " line is replaced. All other
            // lines must survive byte for byte.
            QStringList lines = config.split(QLatin1Char('\n'));
            lines.removeIf([](const QString& line) { return line.startsWith(QLatin1String("allowedips")); });
            lines.replaceInStrings(QRegularExpression(QStringLiteral("^AllowedIPs = .*")), expected);
            QCOMPARE(written, lines.join(QLatin1Char('\n')));
        }
        // On failure, the message lists every captured log line.
        if (!logged.isEmpty())
            QVERIFY2(!log.matching(logged).isEmpty(), qPrintable(log.lines().join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestAllowedIpsComplement)
#include "tst_allowed_ips_complement.moc"
