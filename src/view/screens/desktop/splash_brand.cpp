/*
 * Shows the splash's fixed look: the logo, a tagline and a spinner stacked between two stretches,
 * so the column sits centred on a background that paintEvent fills from the theme's splash colour.
 * The Tagline helper keeps the white text mask and paints it tinted with the theme's onSplash
 * colour, rebuilding its images only when the screen scale or that colour changes. Subclasses put
 * their own widgets under the spinner through addBelowSpinner.
 */
#include "view/screens/desktop/splash_brand.h"

#include "view/theme/theme_controller.h"
#include "view/screens/desktop/splash_art.h"
#include "view/widgets/spinner.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The line under the logo: the colour on the splash at 80 % opacity, read when painting.
class Tagline : public QWidget {
public:
    // The mask is taken at the ratio the widget has now. taglineMask returns the prepared picture
    // only when the text equals taglineText(), so a translated line is drawn instead.
    Tagline(QString text, QWidget* parent) : QWidget(parent), m_text(std::move(text)) {
        setObjectName(QStringLiteral("splashTagline"));
        setAccessibleName(m_text);
        m_mask = SplashArt::taglineMask(m_text, devicePixelRatioF());
    }
    QSize sizeHint() const override { return m_mask.deviceIndependentSize().toSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        // The widget now sits at another scale, for example after moving to another screen: the
        // mask is made again and the cached tinted copy dropped.
        if (!qFuzzyCompare(m_mask.devicePixelRatio(), devicePixelRatioF())) {
            m_mask = SplashArt::taglineMask(m_text, devicePixelRatioF());
            m_tinted = QImage();
        }
        QColor colour = ThemeController::current().onSplash;
        // For example, an opaque onSplash colour (alpha 1.0) is painted at alpha 0.8.
        colour.setAlphaF(colour.alphaF() * 0.8f);
        if (m_tinted.isNull() || colour != m_tint) {
            // The text's coverage kept, its colour replaced.
            m_tinted = m_mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter tint(&m_tinted);
            // SourceIn keeps each pixel's coverage from the mask and takes its colour from the
            // fill, so antialiased edges survive the recolouring.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(m_tinted.rect(), colour);
            m_tint = colour;
        }
        const QSize size = m_mask.deviceIndependentSize().toSize();
        QPainter(this).drawImage(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size),
                                 m_tinted);
    }

private:
    QString m_text;
    QImage m_mask;
    QImage m_tinted;
    QColor m_tint;
};

} // namespace

SplashBrand::SplashBrand(QWidget* parent)
    : QWidget(parent), m_spinner(new Spinner(40, &Theme::onSplash, this)), m_layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("splashBrand"));
    // Every pixel is painted here: nothing behind needs painting when the spinner turns.
    setAttribute(Qt::WA_OpaquePaintEvent);

    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("splashLogo"));
    logo->setPixmap(SplashArt::logo(devicePixelRatioF()));
    logo->setAlignment(Qt::AlignCenter);

    // The tr() text can differ from SplashArt::taglineText(), in which case Tagline draws it
    // rather than using the prepared mask.
    auto* tagline = new Tagline(tr("Secure VPN for Desktop"), this);
    m_spinner->setObjectName(QStringLiteral("splashSpinner"));

    m_layout->addStretch(1);
    m_layout->addWidget(logo, 0, Qt::AlignHCenter);
    m_layout->addSpacing(16);
    m_layout->addWidget(tagline, 0, Qt::AlignHCenter);
    m_layout->addSpacing(40);
    m_layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_layout->addStretch(1);
}

void SplashBrand::addBelowSpinner(QWidget* widget) {
    // Each call inserts directly after the spinner, so a widget added later sits above any added
    // earlier.
    m_layout->insertWidget(m_layout->indexOf(m_spinner) + 1, widget, 0, Qt::AlignHCenter);
}

void SplashBrand::paintEvent(QPaintEvent* event) {
    // Only the damaged rectangle is filled; the opaque-paint attribute set in the constructor
    // relies on this fill covering every pixel.
    QPainter(this).fillRect(event->rect(), ThemeController::current().splash);
}
