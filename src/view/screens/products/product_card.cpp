#include "view/screens/products/product_card.h"

#include "view/theme/theme_controller.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"
#include "view/widgets/picture_cache.h"
#include "view/widgets/filled_button.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
// A missing value and a value of only whitespace both become an empty string, which the callers
// treat as not given.
QString nonEmpty(const std::optional<QString>& value) {
    return value.value_or(QString()).trimmed();
}
} // namespace

ProductCard::ProductCard(const Product& product, int position, std::function<void(const QString& link)> open,
                         QWidget* parent)
    : QFrame(parent), m_pictureUrl(nonEmpty(product.imageUrl)),
      m_standInIcon(position % 2 == 1 ? QStringLiteral("lightning") : QStringLiteral("shield")) {
    setObjectName(QStringLiteral("productCard_%1").arg(position));
    setFixedWidth(cardWidth);
    const Theme& theme = ThemeController::current();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    m_picture = new QLabel(this);
    m_picture->setFixedSize(pictureSize, pictureSize);
    column->addWidget(m_picture);
    column->addSpacing(8);

    // Only a missing name falls back to "Product"; a present name is shown untrimmed, as given.
    auto* name = new QLabel(product.name.value_or(tr("Product")), this);
    name->setObjectName(QStringLiteral("productName"));
    name->setFont(TextStyles::outfitBold(20));
    name->setWordWrap(true);
    column->addWidget(name);
    const auto addSecondary = [this, column](const QString& text, const QFont& font, const char* objectName) {
        // Empty texts add no label, so a card with neither a title nor a description goes straight
        // from the name to the stretch.
        if (text.isEmpty())
            return;
        auto* label = new QLabel(text, this);
        label->setObjectName(QLatin1StringView(objectName));
        label->setFont(font);
        label->setWordWrap(true);
        label->setProperty("kind", QStringLiteral("secondary"));
        column->addWidget(label);
    };
    addSecondary(nonEmpty(product.title), TextStyles::outfitMedium(15), "productTitle");
    addSecondary(nonEmpty(product.description), TextStyles::outfitRegular(14), "productDescription");
    // The stretch keeps the button at the card's bottom edge when the card is taller than its
    // content.
    column->addStretch(1);

    const QString link = nonEmpty(product.ctaUrl);
    if (!link.isEmpty()) {
        column->addSpacing(8);
        auto* button = new FilledButton(
            product.ctaText.value_or(tr("Get Started")), theme.accent, [open, link] { open(link); }, this);
        button->setObjectName(QStringLiteral("productButton"));
        button->setLabelColor(theme.onAccent);
        button->setLabelFont(TextStyles::outfitMedium(16));
        column->addWidget(button);
    }

    if (!m_pictureUrl.isEmpty()) {
        PictureCache& pictures = PictureCache::current();
        // The cache is shared by every card, so each signal is filtered by URL. Using this card as
        // the context ends the connection when the card is destroyed.
        connect(&pictures, &PictureCache::pictureReady, this, [this](const QString& url) {
            if (url == m_pictureUrl)
                showPicture();
        });
        connect(&pictures, &PictureCache::pictureFailed, this, [this](const QString& url) {
            if (url == m_pictureUrl)
                showPicture();
        });
        // Connecting before the request means a signal emitted during the request is not missed.
        pictures.request(m_pictureUrl);
    }
    applyTheme();
}

void ProductCard::showPicture() {
    const Theme& theme = ThemeController::current();
    // The pixmap is sized in device pixels and tagged with the ratio so the 48-point area stays
    // sharp; at ratio 2 the pixmap is 96×96.
    const qreal ratio = devicePixelRatioF();
    const std::optional<QImage> picture =
        m_pictureUrl.isEmpty() ? std::nullopt : PictureCache::current().picture(m_pictureUrl);
    QPixmap shown(QSize(pictureSize, pictureSize) * ratio);
    shown.setDevicePixelRatio(ratio);
    shown.fill(Qt::transparent);
    QPainter painter(&shown);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The image is first scaled to the device-pixel size and then drawn into the 48-point square.
    if (picture && !picture->isNull()) {
        painter.drawImage(
            QRect(0, 0, pictureSize, pictureSize),
            picture->scaled(QSize(pictureSize, pictureSize) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        // No picture, or one that failed: a round stand-in icon.
        QColor tint = theme.accent;
        tint.setAlpha(40);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawEllipse(QRect(0, 0, pictureSize, pictureSize));
        // The 24-point icon at offset 12 sits in the middle of the 48-point circle: (48 − 24) / 2
        // = 12.
        painter.drawPixmap(12, 12, Icon::pixmap(m_standInIcon, 24, theme.accent, ratio));
    }
    painter.end();
    m_picture->setPixmap(shown);
    m_picture->setProperty("showsPicture", picture.has_value() && !picture->isNull());
}

void ProductCard::applyTheme() {
    showPicture();
}

void ProductCard::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyTheme();
    QFrame::changeEvent(event);
}

void ProductCard::paintEvent(QPaintEvent*) {
    const Theme& theme = ThemeController::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme.inputBorder, 1));
    painter.setBrush(theme.card);
    // Insetting by half a pixel keeps the 1-pixel border inside the widget so its edges are not
    // clipped; the corner radius is 16.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}
