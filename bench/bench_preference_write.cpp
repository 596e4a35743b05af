// One durable write on a store of 50 keys, with the protected keys in place, and four keys written one by one
// against the same four as one replace (what the splash does with the web addresses). Prints medians and spread.
#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "fake_platform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The store's file lives in this temporary folder, which is removed when `dir` goes out of
    // scope; it is declared before `store`, so it is destroyed after the store.
    QTemporaryDir dir;
    FakeDataProtection protection;
    PreferenceStore store(dir.filePath(QStringLiteral("prefs.json")), protection);
    store.open();
    // The two protected keys go in first, so every timed write runs with them in place; with the
    // 48 keys below the store holds 50.
    store.write(PrefKey::bearerToken, QString(QLatin1Char('t')).repeated(64));
    store.write(PrefKey::selectedServer, QString(QLatin1Char('s')).repeated(600));
    for (int i = 0; i < 48; ++i)
        store.write(QStringLiteral("bench_key_%1").arg(i), QStringLiteral("value %1").arg(i));

    // Times `work(i)` once per run and returns the times in microseconds, sorted, so index runs/2
    // is the median, runs*9/10 the 90th percentile and back() the maximum (500 runs: indexes 250
    // and 450).
    const auto measure = [](int runs, const auto& work) {
        std::vector<double> micros;
        micros.reserve(runs);
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            work(i);
            micros.push_back(static_cast<double>(timer.nsecsElapsed()) / 1000.0);
        }
        std::sort(micros.begin(), micros.end());
        return micros;
    };
    QTextStream out(stdout);
    constexpr int runs = 500;
    const std::vector<double> single =
        measure(runs, [&store](int i) { store.write(PrefKey::vpnConnectedStartTime, qint64(1765886400000) + i); });
    out << "preference write, 50 keys: median " << single[runs / 2] << " us, p90 " << single[runs * 9 / 10]
        << " us, max " << single.back() << " us over " << runs << " writes\n";

    constexpr int rounds = 100;
    const auto address = [](const char* page, int i) {
        return QStringLiteral("https://example.test/%1/%2").arg(page).arg(i);
    };
    // A round's four separate writes are timed together, against the same four pairs given to
    // writeAll in one call below.
    const std::vector<double> oneByOne = measure(rounds, [&](int i) {
        store.write(PrefKey::privacyPolicy, address("privacy", i));
        store.write(PrefKey::termsCondition, address("terms", i));
        store.write(PrefKey::contractUrl, address("contact", i));
        store.write(PrefKey::faqUrl, address("faq", i));
    });
    const std::vector<double> batched = measure(rounds, [&](int i) {
        store.writeAll({{QString(PrefKey::privacyPolicy), address("privacy", i)},
                        {QString(PrefKey::termsCondition), address("terms", i)},
                        {QString(PrefKey::contractUrl), address("contact", i)},
                        {QString(PrefKey::faqUrl), address("faq", i)}});
    });
    // With 100 rounds the median is index 50 and the 90th percentile index 90.
    out << "four keys one by one: median " << oneByOne[rounds / 2] << " us, p90 " << oneByOne[rounds * 9 / 10]
        << " us; as one replace: median " << batched[rounds / 2] << " us, p90 " << batched[rounds * 9 / 10]
        << " us over " << rounds << " rounds\n";
    return 0;
}
