// The splash's logo and tagline that the build prepared are what the client would draw itself at that scale, so
// the first frame looks the same whether or not the screen's scale was prepared.
#include "view/screens/desktop/splash_art.h"
#include "view/screens/desktop/splash_art_drawing.h"

#include <QApplication>
#include <QTest>

class TestSplashArt : public QObject {
    Q_OBJECT
private slots:
    void matchesWhatTheClientDraws_data() {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QString>("text");
        for (const int percent : SplashArt::preparedScales)
            QTest::addRow("prepared %d %%", percent) << percent / 100.0 << SplashArt::taglineText();
        // Drawn on the spot: a scale the build left out, and a tagline other than the prepared one.
        QTest::addRow("unprepared 110 %%") << 1.1 << SplashArt::taglineText();
        QTest::addRow("other text") << 1.0 << QStringLiteral("Sichere VPN");
    }
    void matchesWhatTheClientDraws() {
        QFETCH(qreal, ratio);
        QFETCH(QString, text);
        const auto comparable = [](const QImage& image) {
            return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        };

        const QPixmap logo = SplashArt::logo(ratio);
        QCOMPARE(logo.devicePixelRatio(), ratio);
        QCOMPARE(comparable(logo.toImage()), comparable(SplashArt::drawLogo(ratio)));

        const QImage tagline = SplashArt::taglineMask(text, ratio);
        QCOMPARE(tagline.devicePixelRatio(), ratio);
        QCOMPARE(comparable(tagline), comparable(SplashArt::drawTaglineMask(text, ratio)));
        QVERIFY(!tagline.deviceIndependentSize().isEmpty());
    }
};

QTEST_MAIN(TestSplashArt)
#include "tst_splash_art.moc"
