/*
 * A pair of arrows that turns mouse presses into upClick and downClick signals. A press records
 * the arrow in FPressed and starts FRepeat; moves only update FPointerInside; timeouts step while
 * the pointer is inside; the release stops the timer and may step a last time. The press itself
 * emits nothing, so a quick click gives one step, from its release. FPressed other than None means
 * an arrow is held, and painting reads the same two fields to show it sunken.
 */
#include "shell/spinbutton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace orlet {

SpinButton::SpinButton(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    FRepeat.setSingleShot(false);
    FRepeat.setTimerType(Qt::PreciseTimer); // a coarse timer may fire up to 5 % early
    connect(&FRepeat, &QTimer::timeout, this, [this] {
        // Shortens the first, longer wait: held for 650 ms, an arrow steps at about 400, 500 and
        // 600 ms, then once more on release.
        FRepeat.setInterval(RepeatMs);
        // Like a held key: the repeat pauses while the pointer is off the pressed arrow.
        if (FPointerInside)
            step(FPressed);
    });
}

void SpinButton::setGlyphs(const QIcon& up, const QIcon& down)
{
    FUp = up;
    FDown = down;
    update();
}

SpinButton::Arrow SpinButton::arrowAt(QPoint pos) const
{
    if (!rect().contains(pos))
        return Arrow::None;
    // At height 33 rows 0 to 15 are Up and 16 to 32 are Down, the same split paintEvent draws.
    return pos.y() < height() / 2 ? Arrow::Up : Arrow::Down;
}

void SpinButton::step(Arrow arrow)
{
    if (arrow == Arrow::Up)
        emit upClick();
    else if (arrow == Arrow::Down)
        emit downClick();
}

void SpinButton::mousePressEvent(QMouseEvent* event)
{
    // A second button pressed during a hold must not replace the held arrow.
    if (event->button() != Qt::LeftButton || FPressed != Arrow::None) {
        event->ignore();
        return;
    }
    const Arrow arrow = arrowAt(event->position().toPoint());
    if (arrow == Arrow::None)
        return;
    // The focus moves before any step is emitted, so whatever the focus change triggers comes
    // first.
    if (FFocusControl && !FFocusControl->hasFocus() && FFocusControl->isEnabled()
        && (FFocusControl->focusPolicy() & Qt::ClickFocus))
        FFocusControl->setFocus(Qt::MouseFocusReason);
    FPressed = arrow;
    FPointerInside = true;
    FRepeat.start(FirstRepeatMs);
    update();
}

void SpinButton::mouseMoveEvent(QMouseEvent* event)
{
    if (FPressed == Arrow::None)
        return;
    // The other arrow counts as outside, so sliding from Up to Down pauses and does not reverse.
    const bool inside = arrowAt(event->position().toPoint()) == FPressed;
    if (inside != FPointerInside) {
        FPointerInside = inside;
        update();
    }
}

void SpinButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || FPressed == Arrow::None)
        return;
    FRepeat.stop();
    const Arrow arrow = FPressed;
    const bool inside = arrowAt(event->position().toPoint()) == arrow;
    // Cleared before step emits, so a slot finds no arrow held and the timer stopped.
    FPressed = Arrow::None;
    FPointerInside = false;
    update();
    if (inside)
        step(arrow);
}

void SpinButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int half = height() / 2;
    const QRect halves[2] = {QRect(0, 0, width(), half), QRect(0, half, width(), height() - half)};
    const Arrow arrows[2] = {Arrow::Up, Arrow::Down};
    for (int i = 0; i < 2; ++i) {
        const QRect r = halves[i];
        const bool down = FPressed == arrows[i] && FPointerInside;
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = r;
        option.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, this);

        const QIcon& icon = i == 0 ? FUp : FDown;
        const QPoint shift = down ? QPoint(1, 1) : QPoint(0, 0);
        if (!icon.isNull()) {
            // Placed by its logical size and drawn at its own: a denser glyph is not scaled again.
            const QSize size = icon.actualSize(QSize(64, 64));
            const QPixmap glyph = icon.pixmap(size, devicePixelRatioF());
            const QRect g(QPoint(0, 0), size);
            // Centres differ by whole pixels: a 9 x 5 glyph in a 20 x 16 half lands at (5, 5), or
            // (6, 6) when sunken.
            painter.drawPixmap(g.translated(r.center() - g.center() + shift).topLeft(), glyph);
            continue;
        }
        // No glyph: a small solid triangle of the same 9 x 5 size.
        const QPointF c = QRectF(r).center() + shift;
        const QPolygonF triangle = i == 0
            ? QPolygonF({c + QPointF(-4.5, 2.5), c + QPointF(4.5, 2.5), c + QPointF(0, -2)})
            : QPolygonF({c + QPointF(-4.5, -2), c + QPointF(4.5, -2), c + QPointF(0, 2.5)});
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(
            palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawPolygon(triangle);
        // Switched off again so that the next half's panel is drawn as the first was.
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
}

} // namespace orlet
