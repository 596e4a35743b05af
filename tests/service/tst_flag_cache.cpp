// The flag cache: one download per URL, the disk copy loaded at start, and the waiting display.

#include "coro_test.h"
#include "demo_service_fixture.h"
#include "manual_clock.h"

#include "platform/file_system.h"
#include "service/flag_cache.h"
#include "view/widgets/flag_cache_widget.h"
#include "core/signal_latch.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace {
// One flag URL shared by the tests. Its cached file name comes from FlagCache::urlToFileName.
const QString flagUrl = QStringLiteral("https://cdn.example.net/flags/de.png");

/// Downloads that finish when the test releases them, or when the test ends, counted.
struct HeldDownloads {
    // Counts calls to the downloader, whether or not they have finished.
    int started = 0;
    // Every held download waits on this latch. One release() lets all of them finish.
    SignalLatch release;
    // Downloads still waiting when the test ends are released here. settle() runs them to
    // completion before the latch member is destroyed, since their wait refers to it.
    ~HeldDownloads() {
        release.release();
        ManualClock::settle(); // while the latch still exists to deliver it
    }
    // Each download counts itself, waits for the latch, and then always yields the same eight
    // bytes. It never fails.
    FlagCache::Downloader downloader() {
        return [this](QString) -> QCoro::Task<std::optional<QByteArray>> {
            ++started;
            co_await release.wait();
            co_return QByteArray("PNGBYTES");
        };
    }
};
} // namespace

class TestFlagCache : public QObject {
    Q_OBJECT
private slots:
    // Two requests for the same URL while a download is in flight start only one download. Only
    // the first request's callback runs. Once the download finishes, the bytes are in memory and
    // in documents/flag_cache under the encoded name. A third request for a cached URL neither
    // downloads nor calls back.
    void twoAsksAtOnceDownloadOnceAndOnlyTheFirstIsCalledBack() {
        QTemporaryDir documents;
        auto files = makeSystemFileSystem();
        HeldDownloads downloads;
        FlagCache cache(*files, downloads.downloader());
        QVERIFY(runTask(cache.initFlagCache(documents.path())));
        int firstCalls = 0;
        int secondCalls = 0;
        cache.ensureFlagCached(flagUrl, [&] { ++firstCalls; });
        cache.ensureFlagCached(flagUrl, [&] { ++secondCalls; });
        QCOMPARE(downloads.started, 1);
        QVERIFY(cache.isInFlight(flagUrl));
        downloads.release.release();
        // Completion reaches the cache through the event loop, so the count is polled rather than
        // read at once.
        QTRY_COMPARE(firstCalls, 1);
        QCOMPARE(secondCalls, 0);
        QVERIFY(!cache.isInFlight(flagUrl));
        QCOMPARE(cache.cachedBytes(flagUrl), QByteArray("PNGBYTES"));
        const QString saved = documents.path() + "/flag_cache/" + FlagCache::urlToFileName(flagUrl);
        QCOMPARE(files->readFile(saved), QByteArray("PNGBYTES"));
        cache.ensureFlagCached(flagUrl, [&] { ++secondCalls; });
        QCOMPARE(downloads.started, 1);
        QCOMPARE(secondCalls, 0);
    }

    // A folder is prepared with a good file, an empty file, and a name not made by urlToFileName.
    // The encoded name contains no slash and maps back to the URL.
    void theStartLoadSkipsBadNamesAndEmptyFiles() {
        QTemporaryDir documents;
        auto files = makeSystemFileSystem();
        const QString folder = documents.path() + "/flag_cache";
        QVERIFY(files->makePath(folder));
        const QString emptyUrl = QStringLiteral("https://cdn.example.net/flags/fr.png");
        QVERIFY(files->writeFile(folder + "/" + FlagCache::urlToFileName(flagUrl), "GERMANY"));
        QVERIFY(files->writeFile(folder + "/" + FlagCache::urlToFileName(emptyUrl), ""));
        QVERIFY(files->writeFile(folder + "/not*base64!", "JUNK"));
        QCOMPARE(FlagCache::fileNameToUrl(FlagCache::urlToFileName(flagUrl)), flagUrl);
        QVERIFY(!FlagCache::urlToFileName(flagUrl).contains('/'));

        int downloads = 0;
        // This downloader always fails; it is only counted.
        FlagCache cache(*files, [&](QString) -> QCoro::Task<std::optional<QByteArray>> {
            ++downloads;
            co_return std::nullopt;
        });
        QVERIFY(runTask(cache.initFlagCache(documents.path())));
        QCOMPARE(cache.cachedBytes(flagUrl), QByteArray("GERMANY"));
        // A zero-byte file is not loaded as a cached flag.
        QVERIFY(!cache.isCached(emptyUrl));
        QVERIFY(files->exists(folder + "/not*base64!")); // left alone
        // Called without a callback. A count of 1 shows the empty file was not taken as already
        // cached.
        cache.ensureFlagCached(emptyUrl);
        QCOMPARE(downloads, 1); // the empty copy is fetched again
    }

    // The real downloader runs against the demo service. The outer optional means the task
    // finished, the inner one means bytes came back. A path the service does not have gives a
    // finished task with no bytes.
    void theRealDownloaderTakesOnly200() {
        DemoServiceFixture backend;
        ManualClock clock;
        const FlagCache::Downloader download = makeFlagDownloader(clock);
        const auto picture = runTask(download(backend.url("flags/de.png").toString()));
        QVERIFY(picture && *picture && !(*picture)->isEmpty());
        const auto missing = runTask(download(backend.url("flags/none.png").toString()));
        QVERIFY(missing && !*missing);
    }

    void aDownloadWithNoAnswerGivesUpAfterFiveSeconds() {
        DemoServiceFixture backend;
        backend.service().setFault("flags/de.png", demo::Fault::hangForever());
        ManualClock clock;
        const FlagCache::Downloader download = makeFlagDownloader(clock);
        auto probe = startTask(download(backend.url("flags/de.png").toString()));
        // Real time, so the request is in the service before the manual clock moves.
        QTest::qWait(200); // the request reaches the service, which never answers
        // After 4.9 seconds on the manual clock the download is still waiting. At 5.1 seconds it
        // has given up with no bytes, so the limit lies between the two.
        clock.advance(Millis(4900));
        QVERIFY(!probe.done());
        clock.advance(Millis(200));
        QTRY_VERIFY(probe.done());
        QVERIFY(!*probe.value());
    }

    void aWaitingDisplayFallsBackAfterAboutEightSeconds() {
        ManualClock clock;
        auto files = makeSystemFileSystem();
        HeldDownloads downloads; // not released before the test ends
        FlagCache cache(*files, downloads.downloader());
        // The URL is not cached, so the call starts a download and returns a waiting widget. The
        // widget has no parent, so the unique_ptr owns it.
        QWidget* shown = cachedFlagImage(
            cache, clock, flagUrl, [] { return new QLabel(QStringLiteral("fallback")); }, QSize(24, 16),
            [] { return new QLabel(QStringLiteral("loading")); });
        std::unique_ptr<QWidget> owner(shown);
        auto* waiting = qobject_cast<CachedFlagWidget*>(shown);
        QVERIFY(waiting);
        QCOMPARE(downloads.started, 1);
        waiting->show();
        // The download is never released, so only the timer decides. The widget shows the loading
        // view at 7.9 seconds and the fallback at 8.1 seconds.
        clock.advance(Millis(7900));
        QCOMPARE(waiting->showing(), CachedFlagWidget::Showing::Loading);
        clock.advance(Millis(200));
        QCOMPARE(waiting->showing(), CachedFlagWidget::Showing::Fallback);
    }
};

QTEST_MAIN(TestFlagCache)
#include "tst_flag_cache.moc"
