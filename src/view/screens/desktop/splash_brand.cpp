#include "view/screens/desktop/splash_brand.h"

#include "controller/theme_controller.h"
#include "utils/icon.h"
#include "utils/my_font.h"
#include "view/screens/desktop/splash_spinner.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The line under the logo: the colour on the splash at 80 % opacity, read when painting.
class Tagline : public QWidget {
public:
    Tagline(QString text, QWidget* parent) : QWidget(parent), m_text(std::move(text)) {
        setObjectName(QStringLiteral("splashTagline"));
        setAccessibleName(m_text);
        setFont(MyFont::outfitMedium(18));
    }
    QSize sizeHint() const override { return fontMetrics().size(Qt::TextSingleLine, m_text) + QSize(4, 2); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor colour = ThemeController::current().onSplash;
        colour.setAlphaF(colour.alphaF() * 0.8f);
        painter.setPen(colour);
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

} // namespace

SplashBrand::SplashBrand(QWidget* parent)
    : QWidget(parent), m_spinner(new SplashSpinner(40, this)), m_layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("splashBrand"));
    // Every pixel is painted here: nothing behind needs painting when the spinner turns.
    setAttribute(Qt::WA_OpaquePaintEvent);

    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("splashLogo"));
    logo->setPixmap(Icon::logo(QStringLiteral("korvanelight"), 100, devicePixelRatioF()));
    logo->setAlignment(Qt::AlignCenter);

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
    m_layout->insertWidget(m_layout->indexOf(m_spinner) + 1, widget, 0, Qt::AlignHCenter);
}

void SplashBrand::paintEvent(QPaintEvent* event) {
    QPainter(this).fillRect(event->rect(), ThemeController::current().splash);
}
