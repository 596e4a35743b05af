#pragma once
// The profile photo of the account page: an 80 by 80 circle with a white ring and a small camera badge at its
// lower right. It shows the picture at `address` once loaded, a white person icon until then or when there is
// none or it fails. A click (or Space/Enter) asks for a new photo.

#include <QAbstractButton>
#include <QUrl>

#include <optional>

class AvatarButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int side = 80;

    explicit AvatarButton(QWidget* parent = nullptr);
    void setAddress(const std::optional<QUrl>& address);
    /// True while a loaded picture is drawn instead of the person icon.
    bool showsPicture() const;

    QSize sizeHint() const override { return QSize(side + 4, side + 4); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_address;
};
