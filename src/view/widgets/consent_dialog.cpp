/*
 * Shows the consent text in a scroll area that grows with its content up to 60 % of the window,
 * with two legal links and a box that must be ticked. Agree is enabled only while the box is
 * ticked; agreeing stores the consent preference and closes with true, and Decline closes with
 * false. The links open in the client's web view over the dialog when the backend supplies a web
 * address; otherwise a snack bar says it is missing.
 */
#include "view/widgets/consent_dialog.h"

#include "storage/pref_keys.h"
#include "storage/preference_store.h"
#include "view/theme/theme_controller.h"
#include "platform/url_launcher.h"
#include "view/widgets/snack_bar.h"
#include "view/navigation/navigator.h"
#include "view/screens/products/web_view_screen.h"
#include "view/style/text_styles.h"
#include "controller/backend_links.h"
#include "view/widgets/filled_button.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Targets of the two anchors in the legal paragraph; openLink compares linkActivated's argument
// with them.
const QString privacyLink = QStringLiteral("privacy");
const QString termsLink = QStringLiteral("terms");

QLabel* paragraph(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(TextStyles::outfitRegular(14));
    return label;
}

// The mark in its own column, so that a wrapped line starts under the text rather than under the mark.
QLayout* bullet(const QString& text, QWidget* parent) {
    // Two spaces after the bullet keep a gap, since the row's spacing is 0.
    QLabel* mark = paragraph(QStringLiteral("\u2022  "), parent);
    mark->setWordWrap(false);
    mark->setProperty("kind", QStringLiteral("accent"));
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(mark, 0, Qt::AlignTop);
    row->addWidget(paragraph(text, parent), 1);
    return row;
}

// A scrolling body as tall as its content at the width it is given, up to its maximum height; only what does
// not fit then scrolls.
class FittingScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // Height for width is claimed only when there is a content widget, because heightForWidth
    // reads it.
    bool hasHeightForWidth() const override { return widget() != nullptr; }
    // Both sides of the frame come off the given width and go back onto the height: width 500,
    // frame 1 and content 700 tall at 498 give 702, cut to a maximum of 480.
    int heightForWidth(int width) const override {
        const int frame = 2 * frameWidth();
        int content = widget()->heightForWidth(width - frame);
        // A content widget without height-for-width answers -1, so its size hint's height is used.
        if (content < 0)
            content = widget()->sizeHint().height();
        return qMin(content + frame, maximumHeight());
    }
    QSize sizeHint() const override {
        const int width = QScrollArea::sizeHint().width();
        return QSize(width, heightForWidth(width));
    }
};

// The accent colour is written into the markup when it is built, so the link keeps it even if the
// theme changes later.
QString link(const QString& target, const QString& text, const Theme& theme) {
    return QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:underline\">%3</a>")
        .arg(target, theme.accent.name(), text);
}
} // namespace

ConsentDialog::ConsentDialog(PreferenceStore& preferences, UrlLauncher& links, QWidget* parent)
    : ModalDialog(parent), m_preferences(preferences), m_links(links),
      m_privacyUrl(BackendLinks::legalPrivacyUrl(preferences)), m_termsUrl(BackendLinks::legalTermsUrl(preferences)) {
    setObjectName(QStringLiteral("consentDialog"));
    setDismissible(false);
    const Theme& theme = ThemeController::current();

    auto* heading = new QLabel(tr("Data Collection Consent"), this);
    heading->setObjectName(QStringLiteral("consentTitle"));
    heading->setFont(TextStyles::outfitBold(20));
    heading->setWordWrap(true);

    m_scroll = new FittingScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("consentBody"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Must run before updateAgreeButton below, which reads the check box that buildBody creates.
    m_scroll->setWidget(buildBody());
    // No Tab stop of its own (nothing would show it has the focus): Tab goes to the links and the box in it.
    m_scroll->setFocusPolicy(Qt::NoFocus);

    auto* decline = new FilledButton(
        tr("Decline"), Qt::transparent, [this] { done(false); }, this);
    decline->setObjectName(QStringLiteral("consentDecline"));
    decline->setLabelFont(TextStyles::outfitMedium(15));
    // Always enabled, so it must not look like the greyed-out "Agree & Continue".
    decline->setLabelColor(theme.quietText);
    m_agree = new FilledButton(
        tr("Agree & Continue"), theme.accent, [this] { agree(); }, this);
    m_agree->setObjectName(QStringLiteral("consentAgree"));
    m_agree->setLabelFont(TextStyles::outfitMedium(15));
    m_agree->setLabelColor(theme.onAccent);
    // Runs only after m_agree exists; the box starts unticked, so Agree starts disabled and grey.
    updateAgreeButton();
    setDefaultButton(m_agree);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(decline);
    buttons->addWidget(m_agree);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(16);
    layout->addWidget(heading);
    layout->addWidget(m_scroll, 1);
    layout->addLayout(buttons);
}

QWidget* ConsentDialog::buildBody() {
    const Theme& theme = ThemeController::current();
    // Created without a parent; QScrollArea::setWidget takes it over.
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(10);
    column->addWidget(
        paragraph(tr("Before you use KorvaneVPN, we need your permission to collect limited data. We do not log "
                     "your browsing history, DNS queries, or VPN traffic content."),
                  body));
    QLabel* listHeading = paragraph(tr("Data we collect and upload to our servers:"), body);
    listHeading->setFont(TextStyles::outfitMedium(14));
    column->addWidget(listHeading);
    for (const QString& item : {tr("Account information (email, username) when you register or sign in"),
                                tr("Device type and app version for support and security"),
                                tr("VPN connection metadata (server selected, connect/disconnect times)"),
                                tr("Push notification token if you enable notifications")})
        column->addLayout(bullet(item, body));
    column->addWidget(
        paragraph(tr("We use this data only to operate the VPN, authenticate your account, prevent abuse and "
                     "improve reliability. We do not sell your personal data. Limited data may be shared with "
                     "infrastructure providers solely to deliver the service."),
                  body));

    QLabel* legal =
        paragraph(tr("See our %1 and %2 for more detail. Mentioning this only in those documents is not "
                     "sufficient \u2014 you must agree here before any data is collected.")
                      .arg(link(privacyLink, tr("Privacy Policy"), theme), link(termsLink, tr("Terms of Use"), theme)),
                  body);
    legal->setObjectName(QStringLiteral("consentLegalLinks"));
    legal->setTextFormat(Qt::RichText);
    legal->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // With external links off, a click or keyboard activation emits linkActivated with the
    // anchor's target ("privacy" or "terms") instead of opening anything.
    legal->setOpenExternalLinks(false);
    connect(legal, &QLabel::linkActivated, this, &ConsentDialog::openLink);
    column->addWidget(legal);

    auto* consentRow = new QHBoxLayout;
    consentRow->setSpacing(8);
    m_checkBox = new QCheckBox(body);
    m_checkBox->setObjectName(QStringLiteral("consentCheckbox"));
    m_checkBox->setChecked(false);
    // The box's edge is drawn from the window colour, which would leave it all but invisible on a dark dialog.
    QPalette boxPalette = m_checkBox->palette();
    boxPalette.setColor(QPalette::Window, theme.secondaryText);
    m_checkBox->setPalette(boxPalette);
    connect(m_checkBox, &QCheckBox::toggled, this, &ConsentDialog::updateAgreeButton);
    QLabel* consentText = paragraph(tr("I consent to this data collection before using KorvaneVPN, "
                                       "creating an account, or connecting to the VPN."),
                                    body);
    // No buddy ties the label to the box, so its text becomes the box's accessible name.
    m_checkBox->setAccessibleName(consentText->text());
    consentRow->addWidget(m_checkBox, 0, Qt::AlignTop);
    consentRow->addWidget(consentText, 1);
    column->addSpacing(4);
    column->addLayout(consentRow);
    column->addStretch(1);
    return body;
}

void ConsentDialog::openLink(const QString& which) {
    // The legal pages open in the client's own web view, over the dialog, which is still there on coming back.
    // Only web addresses are shown: the backend's settings are outside input.
    const bool privacy = which == privacyLink;
    // Any target other than privacyLink is treated as the terms link.
    const QString address = privacy ? m_privacyUrl : m_termsUrl;
    if (!BackendLinks::isWebLink(address)) {
        SnackBar::showSnakeBar(this, tr("Info"),
                               privacy ? tr("Privacy Policy URL not configured")
                                       : tr("Terms of Use URL not configured"));
        return;
    }
    Navigator* navigator = Navigator::of(this);
    // A dialog shown outside a navigator falls back to the application's navigator; with neither,
    // the click does nothing.
    if (!navigator)
        navigator = appNavigatorKey.navigator();
    if (navigator)
        navigator->push(new WebViewScreen(QUrl(address), m_links));
}

void ConsentDialog::updateAgreeButton() {
    const bool ticked = m_checkBox->isChecked();
    const Theme& theme = ThemeController::current();
    m_agree->setEnabled(ticked);
    // A disabled Agree is painted in the secondary text colour so it reads as unavailable.
    m_agree->setBackground(ticked ? theme.accent : theme.secondaryText);
}

void ConsentDialog::agree() {
    // Consent is stored only for a ticked box, and before the dialog closes with true.
    if (!m_checkBox->isChecked())
        return;
    m_preferences.write(PrefKey::vpnDataConsentGiven, true);
    done(true);
}

QSize ConsentDialog::sizeHint() const {
    // A fixed width of 520 with the height the base dialog asks for.
    return QSize(520, ModalDialog::sizeHint().height());
}

void ConsentDialog::showEvent(QShowEvent* event) {
    // The body scrolls rather than letting the dialog grow past 60 % of the window.
    m_scroll->setMaximumHeight(static_cast<int>(window()->height() * 0.6));
    ModalDialog::showEvent(event);
}
