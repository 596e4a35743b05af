/*
 * Builds the page where the user picks which PIN to change, and paints the option cards it offers.
 * The page holds a stack of three panels: a spinner, the two cards, and a blank panel. On its
 * first showing it refreshes the user through the account controller, then asks the PIN controller
 * whether a PIN exists. With a PIN it shows the cards and focuses the first; without one it shows
 * the blank panel, reports it and leaves. Each card opens its change page with a right-to-left
 * transition.
 */
#include "view/screens/pin/change_pin_selection_screen.h"

#include "controller/account_controller.h"
#include "controller/pin_controller.h"
#include "view/theme/theme_controller.h"
#include "view/transition/rtl_screen_transition.h"
#include "view/navigation/navigator.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"
#include "view/screens/pin/pin_routes.h"
#include "view/widgets/focus_ring.h"
#include "view/widgets/snack_bar.h"
#include "view/widgets/page_parts.h"
#include "view/widgets/spinner.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// Card height, used both as the minimum height and in the size hint, so a layout cannot shrink a
// card below it.
constexpr int cardHeight = 84;
// Side of the icon inside the tinted circle and of the trailing chevron; both are centred on their
// spot.
constexpr int iconSide = 24;
} // namespace

// The title is stored as the button's own text and read back with text() in paintEvent; the second
// line lives only in m_text.
OptionCard::OptionCard(const QString& icon, const QString& title, const QString& text, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_text(text) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    // StrongFocus lets the card take focus by Tab and by click, which the focus ring drawn in
    // paintEvent depends on.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(cardHeight);
}

// The preferred width is 420 and the height is cardHeight.
QSize OptionCard::sizeHint() const {
    return QSize(420, cardHeight);
}

void OptionCard::paintEvent(QPaintEvent*) {
    const Theme& theme = ThemeController::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel so the 1-pixel border is not cut off at the widget edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(theme.inputBorder, 1));
    // A pressed card is filled with the input fill colour, otherwise with the card colour.
    painter.setBrush(isDown() ? theme.inputFill : theme.card);
    painter.drawRoundedRect(box, theme.cardRadius, theme.cardRadius);
    if (hasFocus())
        FocusRing::paint(painter, QRectF(rect()), theme.cardRadius);

    // Accent at 15% opacity behind the icon, the same tint IconBadge uses.
    QColor tint = theme.accent;
    tint.setAlphaF(0.15);
    // A 44-pixel circle 16 pixels from the left, centred vertically: at height 84 its top is at y
    // = 20.
    const QRectF circle(16, (height() - 44) / 2.0, 44, 44);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(circle);
    painter.drawPixmap(QRect(static_cast<int>(circle.center().x()) - iconSide / 2,
                             static_cast<int>(circle.center().y()) - iconSide / 2, iconSide, iconSide),
                       Icon::pixmap(m_icon, iconSide, theme.accent, devicePixelRatioF()));
    // Text starts at 76 (16 margin + 44 circle + 16 gap) and ends 48 short of the right edge,
    // leaving room for the chevron drawn at width − 40.
    const int textLeft = 76;
    const int textWidth = width() - textLeft - 48;
    painter.setPen(theme.text);
    painter.setFont(TextStyles::outfitBold(16));
    // The title fills the 22 pixels ending 2 above the vertical centre and is elided with an
    // ellipsis when wider than textWidth; the subtitle below the centre wraps instead, within 36
    // pixels.
    painter.drawText(QRect(textLeft, height() / 2 - 24, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(painter.font()).elidedText(text(), Qt::ElideRight, textWidth));
    painter.setPen(theme.secondaryText);
    painter.setFont(TextStyles::outfitRegular(13));
    painter.drawText(QRect(textLeft, height() / 2, textWidth, 36), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     m_text);
    // Chevron 40 pixels from the right edge, centred vertically: at height 84 its top is at y =
    // 30.
    painter.drawPixmap(
        QRect(width() - 40, (height() - iconSide) / 2, iconSide, iconSide),
        Icon::pixmap(QStringLiteral("chevron_right"), iconSide, theme.secondaryText, devicePixelRatioF()));
}

ChangePinSelectionScreen::ChangePinSelectionScreen(AccountController& account, const PinController& pins,
                                                   QWidget* parent)
    : PageFrame(Options().withBackButton().withFooter(), parent), m_account(account), m_pins(pins),
      m_states(new QStackedWidget(content())) {
    setObjectName(QStringLiteral("changePinSelectionScreen"));

    auto* loading = new QWidget(m_states);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new Spinner(40, &Theme::accent, loading), 0, Qt::AlignCenter);

    auto* choice = new QWidget(m_states);
    auto* choiceLayout = new QVBoxLayout(choice);
    choiceLayout->setContentsMargins(0, 0, 0, 0);
    choiceLayout->setSpacing(12);
    QLabel* title = PageParts::heading(tr("Change PIN"), choice);
    QLabel* text = PageParts::subtitle(tr("Select which PIN you want to change"), choice);
    QLabel* note = PageParts::subtitle(tr("You will need to verify your current PIN before changing it"), choice);
    note->setFont(TextStyles::outfitRegular(13));
    choiceLayout->addWidget(title);
    choiceLayout->addWidget(text);
    choiceLayout->addWidget(note);
    choiceLayout->addSpacing(12);
    auto* changePin = new OptionCard(QStringLiteral("lock"), tr("Change PIN"),
                                     tr("Change your regular PIN used to access the app"), choice);
    changePin->setObjectName(QStringLiteral("changePinCard"));
    auto* changeDuress = new OptionCard(QStringLiteral("shield"), tr("Change Duress PIN"),
                                        tr("Change your emergency Duress PIN"), choice);
    changeDuress->setObjectName(QStringLiteral("changeDuressPinCard"));
    choiceLayout->addWidget(changePin);
    choiceLayout->addWidget(changeDuress);
    // Without a navigator above the page the click does nothing.
    connect(changePin, &OptionCard::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->open(PinRoutes::changePin(), RtLScreenTransition());
    });
    connect(changeDuress, &OptionCard::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->open(PinRoutes::changeDuressPin(), RtLScreenTransition());
    });

    // The order of addWidget sets the indexes fetchPinStatus uses: 0 spinner (current first, as
    // the first page added), 1 the cards, 2 the blank panel.
    m_states->addWidget(loading);
    m_states->addWidget(choice);
    m_states->addWidget(new QWidget(m_states)); // no PIN: empty until the page closes
    column()->addWidget(m_states);
    // fetchPinStatus also focuses the first card itself once the cards are shown.
    setFirstFocus(changePin);
}

void ChangePinSelectionScreen::showEvent(QShowEvent* event) {
    PageFrame::showEvent(event);
    // m_started limits the fetch to the first showing, so later show events do not fetch again or
    // reset the stack.
    if (m_started)
        return;
    m_started = true;
    // The returned task is not awaited here.
    fetchPinStatus();
}

QCoro::Task<> ChangePinSelectionScreen::fetchPinStatus() {
    // The page may be destroyed while getUsers is pending; the QPointer is null then and the
    // coroutine stops before touching members.
    QPointer<ChangePinSelectionScreen> self(this);
    co_await m_account.getUsers();
    if (!self)
        co_return;
    // The result of getUsers is not checked; only the PIN controller's state after the refresh
    // decides the panel.
    m_loading = false;
    if (!m_pins.hasPin()) {
        // The blank panel replaces the spinner while the page closes.
        m_states->setCurrentIndex(2);
        SnackBar::showSnakeBar(this, tr("No PIN Set"), tr("Please set up a PIN first before changing it."));
        leave();
        co_return;
    }
    m_states->setCurrentIndex(1);
    // Focuses the first OptionCard found in the cards panel; if none is found, focus is left as it
    // is.
    if (QWidget* first = m_states->currentWidget()->findChild<OptionCard*>())
        first->setFocus(Qt::OtherFocusReason);
}
