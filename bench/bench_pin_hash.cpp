// How long one PIN hash and one verification take with the parameters the client uses (the aim is about 100 ms),
// and with neighbouring parameters to show where the choice sits. Prints medians of several runs.
#include "platform/common/pbkdf2_pin_hasher.h"
#include "platform/pin_hasher.h"
#ifdef Q_OS_LINUX
#include "platform/linux/argon2id_pin_hasher.h"
#endif

#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {
double medianMillis(int runs, const auto& work) {
    std::vector<double> millis;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        millis.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(millis.begin(), millis.end());
    return millis[millis.size() / 2];
}

void report(QTextStream& out, const QString& name, const PinHasher& hasher) {
    const QString pin = QStringLiteral("482913");
    QString stored;
    const double hashing = medianMillis(7, [&] { stored = hasher.hash(pin); });
    const double verifying = medianMillis(7, [&] { (void)hasher.verify(pin, stored); });
    out << name << ": hash " << QString::number(hashing, 'f', 1) << " ms, verify " << QString::number(verifying, 'f', 1)
        << " ms (" << stored.section(QLatin1Char('$'), 0, 3) << ")\n";
}
} // namespace

int main() {
    QTextStream out(stdout);
    report(out, QStringLiteral("system hasher"), *makeSystemPinHasher());
    for (const int iterations : {25'000, Pbkdf2PinHasher::defaultIterations, 50'000})
        report(out, QStringLiteral("pbkdf2-sha256 %1 iterations").arg(iterations), Pbkdf2PinHasher(iterations));
#ifdef Q_OS_LINUX
    for (const std::size_t mebibytes : {32u, 64u})
        for (const unsigned long long ops : {2ull, 3ull})
            report(out, QStringLiteral("argon2id t=%1 m=%2MiB").arg(ops).arg(mebibytes),
                   Argon2idPinHasher(ops, mebibytes * 1024u * 1024u));
#endif
    return 0;
}
