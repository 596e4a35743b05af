#pragma once
// Draws a text as a QR code on white, whole pixels per module, centred in the widget; an empty or unencodable
// text draws nothing.

#include "view/widgets/qr_code.h"

#include <QWidget>

#include <optional>

class QrCodeView : public QWidget {
    Q_OBJECT
public:
    explicit QrCodeView(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return m_text; }
    bool hasCode() const { return m_code.has_value(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    std::optional<QrCode> m_code;
};
