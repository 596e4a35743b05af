#include "view/widgets/qr_code_view.h"

#include <QPainter>

#include <algorithm>

QrCodeView::QrCodeView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("qrCode"));
}

void QrCodeView::setText(const QString& text) {
    m_text = text;
    m_code = QrCode::encode(text);
    update();
}

void QrCodeView::paintEvent(QPaintEvent*) {
    if (!m_code)
        return;
    QPainter painter(this);
    const int side = std::min(width(), height());
    const QRect square((width() - side) / 2, (height() - side) / 2, side, side);
    // A QR code is read against white whatever the theme, so the square is always white.
    painter.fillRect(square, Qt::white);
    const QImage picture = m_code->toImage(side);
    painter.drawImage(square.x() + (side - picture.width()) / 2, square.y() + (side - picture.height()) / 2, picture);
}
