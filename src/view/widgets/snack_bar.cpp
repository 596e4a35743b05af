/*
 * Snack bars are children of the window, found again by scanning its direct children for one not
 * marked leaving. show() retires any current bar at once, builds a new one at the top centre,
 * slides it in and arms a timer that dismisses it through a guarded pointer. Every exit, whether
 * timed, swiped or replaced, sets m_leaving first, which hides the bar from current() and stops
 * drags and resize placement. The bar then deletes itself, after its slide-out when animations are
 * on.
 */
#include "view/widgets/snack_bar.h"

#include "controller/app_context.h"
#include "view/theme/theme_controller.h"
#include "view/transition/animation_policy.h"
#include "view/style/icon.h"
#include "view/style/text_styles.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int slideMs = 400;
constexpr qreal cornerRadius = 16;

// Information, and any value outside the switch, falls through to the info icon.
QString iconFor(SnackBar::Kind kind) {
    switch (kind) {
    case SnackBar::Kind::success:
        return QStringLiteral("check_circle");
    case SnackBar::Kind::error:
        return QStringLiteral("error");
    case SnackBar::Kind::information:
        break;
    }
    return QStringLiteral("info");
}

QColor iconColourFor(SnackBar::Kind kind) {
    const Theme& theme = ThemeController::current();
    return kind == SnackBar::Kind::error ? theme.error : theme.accent;
}

// The snack bar's own timer: the client's Clock when there is one.
void afterShownFor(QObject* context, std::function<void()> action) {
    // Without an app context, services or clock, a plain Qt single-shot timer is used.
    AppContext* app = AppContext::current();
    if (app && app->services && app->services->clock)
        app->services->clock->singleShot(SnackBar::shownFor, context, std::move(action));
    else
        QTimer::singleShot(SnackBar::shownFor, context, std::move(action));
}

} // namespace

void SnackBar::showSnakeBar(QWidget* context, const QString& title, const QString& message) {
    show(context, Kind::information, title, message);
}

void SnackBar::showSuccessSnakeBar(QWidget* context, const QString& title, const QString& message) {
    show(context, Kind::success, title, message);
}

void SnackBar::showErrorSnakeBar(QWidget* context, const QString& title, const QString& message) {
    show(context, Kind::error, title, message);
}

SnackBar* SnackBar::show(QWidget* context, Kind kind, const QString& title, const QString& message) {
    if (!context)
        return nullptr;
    QWidget* window = context->window();
    // Replaced at once, without waiting for the old one to slide out.
    if (SnackBar* shown = current(window)) {
        // Marked leaving first, so current() and the resize filter skip it while it waits for
        // deleteLater.
        shown->m_leaving = true;
        shown->hide();
        shown->deleteLater();
    }
    auto* bar = new SnackBar(window, kind, title, message);
    bar->place();
    // Qualified because the static show(...) hides the inherited show() by name.
    bar->QWidget::show();
    bar->raise();
    bar->slideIn();
    // The guard goes null if the bar was deleted before its time runs out; dismiss also returns
    // early for a bar already leaving.
    QPointer<SnackBar> guard(bar);
    afterShownFor(bar, [guard] {
        if (guard)
            guard->dismiss();
    });
    return bar;
}

SnackBar* SnackBar::current(const QWidget* context) {
    if (!context)
        return nullptr;
    // A replaced bar may still be a child until deleteLater runs, hence the leaving test.
    const auto bars = context->window()->findChildren<SnackBar*>(Qt::FindDirectChildrenOnly);
    for (SnackBar* bar : bars) {
        if (!bar->m_leaving)
            return bar;
    }
    return nullptr;
}

SnackBar::SnackBar(QWidget* window, Kind kind, const QString& title, const QString& message)
    : QWidget(window), m_kind(kind), m_title(new QLabel(title, this)), m_message(new QLabel(message, this)) {
    setObjectName(QStringLiteral("snackBar"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_title->setObjectName(QStringLiteral("snackBarTitle"));
    m_title->setFont(TextStyles::outfitBold(16));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeController::current().snackTitle.name()));
    m_title->setWordWrap(true);
    m_message->setObjectName(QStringLiteral("snackBarMessage"));
    m_message->setFont(TextStyles::outfitRegular(14));
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeController::current().snackMessage.name()));
    m_message->setWordWrap(true);
    // An empty message is hidden, so the card's height comes from the title alone.
    m_message->setVisible(!message.isEmpty());

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("snackBarIcon"));
    icon->setPixmap(Icon::pixmap(iconFor(kind), 24, iconColourFor(kind), devicePixelRatioF()));
    icon->setFixedSize(24, 24);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_message);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(texts, 1);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 4);
    shadow->setColor(ThemeController::current().shadow);
    setGraphicsEffect(shadow);
    // Watching the window lets the bar re-place itself on each window resize.
    window->installEventFilter(this);
}

QString SnackBar::title() const {
    return m_title->text();
}

QString SnackBar::message() const {
    return m_message->text();
}

void SnackBar::dismiss() {
    if (m_leaving)
        return;
    // Same x, ending above the top by its height plus the gap, so the card leaves view straight
    // up.
    leaveTowards(QPoint(x(), -height() - edgeGap), true);
}

QPoint SnackBar::restingPlace() const {
    return QPoint((parentWidget()->width() - width()) / 2, edgeGap);
}

void SnackBar::place() {
    // At most 400 wide and 16 from each side: a 300-wide window gives 268. heightForWidth leaves
    // room for the wrapped text.
    const int cardWidth = qMin(maxWidth, parentWidget()->width() - 2 * edgeGap);
    resize(cardWidth, layout()->heightForWidth(cardWidth));
    move(restingPlace() + QPoint(m_dragOffset, 0));
}

void SnackBar::slideIn() {
    if (!Animations::enabled())
        return;
    auto* animation = new QPropertyAnimation(this, "pos", this);
    animation->setDuration(slideMs);
    // Starts just above the window's top; OutBack overshoots slightly before settling at the
    // resting place.
    animation->setStartValue(QPoint(x(), -height()));
    animation->setEndValue(pos());
    animation->setEasingCurve(QEasingCurve::OutBack);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SnackBar::leaveTowards(QPoint target, bool overshoot) {
    // Set before any return, so drags, resizes and dismiss stop acting on a bar on its way out.
    m_leaving = true;
    if (!Animations::enabled()) {
        hide();
        deleteLater();
        return;
    }
    auto* animation = new QPropertyAnimation(this, "pos", this);
    animation->setDuration(overshoot ? slideMs : slideMs / 2);
    // With no start value, the slide begins wherever the card is now, even mid-drag.
    animation->setEndValue(target);
    animation->setEasingCurve(overshoot ? QEasingCurve::InBack : QEasingCurve::OutCubic);
    connect(animation, &QAbstractAnimation::finished, this, &QObject::deleteLater);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SnackBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    // Only the rounded path is filled; with the translucent background the corners outside it stay
    // see-through.
    painter.fillPath(card, ThemeController::current().snackCard);
}

void SnackBar::mousePressEvent(QMouseEvent* event) {
    // Global coordinates, because the card moves under the cursor while dragged and local ones
    // would shift with it.
    m_pressedAt = event->globalPosition().toPoint();
    event->accept();
}

void SnackBar::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressedAt || m_leaving)
        return;
    m_dragOffset = event->globalPosition().toPoint().x() - m_pressedAt->x();
    move(restingPlace() + QPoint(m_dragOffset, 0));
}

void SnackBar::mouseReleaseEvent(QMouseEvent*) {
    if (!m_pressedAt || m_leaving)
        return;
    m_pressedAt.reset();
    // A swipe over a third of the card's width sends it off that side; a shorter one snaps back.
    if (qAbs(m_dragOffset) > width() / 3) {
        const int direction = m_dragOffset > 0 ? 1 : -1;
        // Sent off by a full window width from its resting place, at the current height: a
        // 268-wide card needs a swipe of more than 89 pixels.
        leaveTowards(QPoint(restingPlace().x() + direction * parentWidget()->width(), y()), false);
        return;
    }
    m_dragOffset = 0;
    move(restingPlace());
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event) {
    // Only the window's resizes re-place the bar; a leaving bar keeps its course.
    if (watched == parentWidget() && event->type() == QEvent::Resize && !m_leaving)
        place();
    return QWidget::eventFilter(watched, event);
}
