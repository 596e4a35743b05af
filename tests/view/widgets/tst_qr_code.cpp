// QR codes are drawn so that an independent decoder reads back exactly the text they were drawn from.

#include "view/widgets/qr_code_view.h"

#include <QApplication>
#include <QTest>

#include <ZXing/ReadBarcode.h>

namespace {
// Grey 8-bit pixels are handed to ZXing as luminance, with bytesPerLine as the stride because
// QImage pads each scan line to 4 bytes. An unreadable image returns a marker that can never equal
// real text, so the comparison fails and shows the marker.
QString decode(const QImage& picture) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return QStringLiteral("<unreadable>");
    return QString::fromStdWString(result.text());
}
} // namespace

class TestQrCode : public QObject {
    Q_OBJECT
private slots:
    // The same text is drawn at 100 and 180 pixels to cover the sizes in the row names. A
    // percent-encoded account name and a long URI that adds 80 extra characters push the code to
    // more modules.
    void drawnCodeDecodesToItsText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("side");
        const QString keyUri =
            QStringLiteral("otpauth://totp/KorvaneVPN:alice?secret=JBFHX9CSUMMI2IFV&issuer=KorvaneVPN");
        QTest::newRow("key uri, smallest side") << keyUri << 100;
        QTest::newRow("key uri, largest side") << keyUri << 180;
        QTest::newRow("non-latin account name")
            << QStringLiteral("otpauth://totp/KorvaneVPN:J%C3%BCrgen?secret=GEZDGNBVGY3TQOJQ&issuer=KorvaneVPN") << 140;
        QTest::newRow("long secret") << keyUri + QStringLiteral("&algorithm=SHA1&digits=6&period=30") +
                                            QString(80, QLatin1Char('A'))
                                     << 180;
    }
    void drawnCodeDecodesToItsText() {
        QFETCH(QString, text);
        QFETCH(int, side);
        QrCodeView view;
        view.resize(side, side);
        view.setText(text);
        QVERIFY(view.hasCode());
        // grab() renders the widget without showing it, and the decoder must return the exact
        // input text.
        QCOMPARE(decode(view.grab().toImage()), text);
    }

    void nothingIsDrawnForAnEmptyText() {
        QrCodeView view;
        view.setText(QString());
        QVERIFY(!view.hasCode());
        // 8000 characters exceed the largest QR code's byte capacity, so encode() returns an empty
        // optional instead of a code.
        QVERIFY(!QrCode::encode(QString(8000, QLatin1Char('x'))).has_value());
    }
};

QTEST_MAIN(TestQrCode)
#include "tst_qr_code.moc"
