/*
 * Checks that split tunnel settings written through a PreferenceStore backed by FakeDataProtection
 * read back equal after the file is opened again, and that damaged stored values are dropped on
 * read instead of becoming exclusions.
 */
#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "storage/split_tunnel_settings.h"
#include "fake_platform.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

class TestSplitTunnelSettings : public QObject {
    Q_OBJECT
private slots:
    void aWrittenChoiceIsWhatTheNextRunReads() {
        QTemporaryDir dir;
        FakeDataProtection protection;
        const QString file = dir.filePath(QStringLiteral("prefs.json"));
        const SplitTunnelSettings chosen{true, {QStringLiteral("/usr/bin/firefox")}, {QStringLiteral("10.0.0.0/8")}};
        {
            // The inner scope ends this store before the same file is opened again below.
            PreferenceStore store(file, protection);
            store.open();
            // A fresh store reads as default-constructed settings.
            QCOMPARE(SplitTunnelSettings::read(store), SplitTunnelSettings{});
            QVERIFY(chosen.write(store));
        }
        PreferenceStore reopened(file, protection);
        reopened.open();
        QCOMPARE(SplitTunnelSettings::read(reopened), chosen);
        QVERIFY(chosen.excludesAnything());
        // Excluding needs both the switch on and at least one app or range: enabled with empty
        // lists, or disabled with both lists filled, excludes nothing.
        QVERIFY(!(SplitTunnelSettings{true, {}, {}}.excludesAnything()));
        QVERIFY(!(SplitTunnelSettings{false, chosen.apps, chosen.ranges}.excludesAnything()));
    }

    void damagedEntriesExcludeNothing() {
        QTemporaryDir dir;
        FakeDataProtection protection;
        PreferenceStore store(dir.filePath(QStringLiteral("prefs.json")), protection);
        store.open();
        store.write(PrefKey::splitTunnel, true);
        // The apps entry is stored as a single string instead of an array, and the read below
        // yields no apps for it.
        store.write(PrefKey::splitTunnelApps, QStringLiteral("/usr/bin/firefox"));
        // Of a number, a null, an empty string and one valid range, only the valid range survives
        // the read.
        store.write(PrefKey::splitTunnelRanges, QJsonArray{1, QJsonValue::Null, QString(), QStringLiteral("::/0")});
        const SplitTunnelSettings read = SplitTunnelSettings::read(store);
        QCOMPARE(read.apps, QStringList());
        QCOMPARE(read.ranges, QStringList{QStringLiteral("::/0")});
    }
};

QTEST_GUILESS_MAIN(TestSplitTunnelSettings)
#include "tst_split_tunnel_settings.moc"
