/*
 * Tests IpRange's parser against its error texts, checking that parse and problem agree. Each
 * valid row must give an empty problem text, parse to a range, print in canonical form and parse
 * back to an equal value. Canonical form trims blanks, lower-cases IPv6, compresses only the
 * longest zero run, prints an embedded IPv4 tail as hex groups and adds /32 or /128 to a bare
 * host. Each invalid row must give no range and a problem text containing the expected hint, which
 * for host bits names the masked network to suggest.
 */
#include "core/ip_range.h"

#include <QTest>

class TestIpRange : public QObject {
    Q_OBJECT
private slots:
    void readsRangesInTheirCanonicalForm_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("v4 range") << "10.0.0.0/8"
                                  << "10.0.0.0/8";
        QTest::newRow("v4 host without prefix") << "192.168.1.7"
                                                << "192.168.1.7/32";
        QTest::newRow("everything v4") << "0.0.0.0/0"
                                       << "0.0.0.0/0";
        QTest::newRow("spaces around") << "  172.16.0.0/12 "
                                       << "172.16.0.0/12";
        QTest::newRow("v6 compressed") << "2001:db8::/32"
                                       << "2001:db8::/32";
        QTest::newRow("v6 full, upper case") << "2001:0DB8:0:0:0:0:0:1/128"
                                             << "2001:db8::1/128";
        // The three-group zero run before 3 is longer than the two-group run after 1, so only it
        // becomes "::".
        QTest::newRow("v6 longest zero run wins") << "1:0:0:2:0:0:0:3/128"
                                                  << "1:0:0:2::3/128";
        // A single zero group stays "0"; "::" is not used for it.
        QTest::newRow("v6 single zero not compressed") << "1:0:2:3:4:5:6:7/128"
                                                       << "1:0:2:3:4:5:6:7/128";
        QTest::newRow("everything v6") << "::/0"
                                       << "::/0";
        // The IPv4 tail is printed as two hex groups: 10.0 gives 0x0a00, "a00", and 0.1 gives "1".
        QTest::newRow("v6 v4 tail") << "::ffff:10.0.0.1"
                                    << "::ffff:a00:1/128";
    }
    void readsRangesInTheirCanonicalForm() {
        QFETCH(QString, typed);
        QFETCH(QString, canonical);
        QCOMPARE(IpRange::problem(typed), QString());
        const std::optional<IpRange> range = IpRange::parse(typed);
        QVERIFY(range);
        QCOMPARE(range->toString(), canonical);
        // Reparsing the printed form must give an equal range, so stored canonical text reads back
        // unchanged.
        QCOMPARE(IpRange::parse(range->toString()), range);
    }

    void refusesWhatIsNotARangeAndSaysWhy_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("hint");
        QTest::newRow("empty") << ""
                               << "Enter an address range";
        QTest::newRow("word") << "example.org"
                              << "not an IPv4 or IPv6";
        QTest::newRow("octet past 255") << "10.0.0.256/32"
                                        << "not an IPv4 or IPv6";
        QTest::newRow("three octets") << "10.0.0/24"
                                      << "not an IPv4 or IPv6";
        // A leading zero is refused rather than read as the octet 10.
        QTest::newRow("leading zero octet") << "010.0.0.0/8"
                                            << "not an IPv4 or IPv6";
        QTest::newRow("signed octet") << "+1.0.0.0/8"
                                      << "not an IPv4 or IPv6";
        QTest::newRow("two gaps") << "1::2::3/128"
                                  << "not an IPv4 or IPv6";
        QTest::newRow("v6 group too long") << "12345::/16"
                                           << "not an IPv4 or IPv6";
        QTest::newRow("v6 signed group") << "+1::/16"
                                         << "not an IPv4 or IPv6";
        QTest::newRow("v6 nine groups") << "1:2:3:4:5:6:7:8:9/128"
                                        << "not an IPv4 or IPv6";
        QTest::newRow("v6 gap with eight groups") << "1:2:3:4::5:6:7:8/128"
                                                  << "not an IPv4 or IPv6";
        QTest::newRow("v4 prefix too long") << "10.0.0.0/33"
                                            << "from 0 to 32";
        QTest::newRow("v6 prefix too long") << "2001:db8::/129"
                                            << "from 0 to 128";
        // A slash with nothing after it counts as a bad prefix, not a bad address.
        QTest::newRow("empty prefix") << "10.0.0.0/"
                                      << "from 0 to 32";
        QTest::newRow("negative prefix") << "10.0.0.0/-1"
                                         << "from 0 to 32";
        QTest::newRow("host bits v4") << "10.0.0.1/8"
                                      << "did you mean 10.0.0.0/8?";
        QTest::newRow("host bits v6") << "2001:db8::1/32"
                                      << "did you mean 2001:db8::/32?";
        QTest::newRow("option-like") << "-j ACCEPT"
                                     << "not an IPv4 or IPv6";
        // Two lines are refused as one input and not accepted as their first range; the hint given
        // is the IPv4 prefix one.
        QTest::newRow("line break") << "10.0.0.0/8\n0.0.0.0/0"
                                    << "from 0 to 32";
    }
    void refusesWhatIsNotARangeAndSaysWhy() {
        QFETCH(QString, typed);
        QFETCH(QString, hint);
        // QVERIFY2 prints the actual problem text when the hint is not found in it.
        QVERIFY2(IpRange::problem(typed).contains(hint), qPrintable(IpRange::problem(typed)));
        QVERIFY(!IpRange::parse(typed));
    }
};

QTEST_GUILESS_MAIN(TestIpRange)
#include "tst_ip_range.moc"
