// One durable write on a store of 50 keys, with the protected keys in place. Prints the median and spread.
#include "controller/pref_keys.h"
#include "controller/preference_store.h"
#include "fake_platform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    FakeDataProtection protection;
    PreferenceStore store(dir.filePath(QStringLiteral("prefs.json")), protection);
    store.open();
    store.write(PrefKey::bearerToken, QString(QLatin1Char('t')).repeated(64));
    store.write(PrefKey::selectedServer, QString(QLatin1Char('s')).repeated(600));
    for (int i = 0; i < 48; ++i)
        store.write(QStringLiteral("bench_key_%1").arg(i), QStringLiteral("value %1").arg(i));

    constexpr int runs = 500;
    std::vector<double> micros;
    micros.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        store.write(PrefKey::vpnConnectedStartTime, qint64(1765886400000) + i);
        micros.push_back(static_cast<double>(timer.nsecsElapsed()) / 1000.0);
    }
    std::sort(micros.begin(), micros.end());
    QTextStream(stdout) << "preference write, 50 keys: median " << micros[runs / 2] << " us, p90 "
                        << micros[runs * 9 / 10] << " us, max " << micros.back() << " us over " << runs << " writes\n";
    return 0;
}
