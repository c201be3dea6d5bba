#include "shell/spinbutton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace orlet {

SpinButton::SpinButton(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    repeat_.setSingleShot(false);
    repeat_.setTimerType(Qt::PreciseTimer); // a coarse timer may fire up to 5 % early
    connect(&repeat_, &QTimer::timeout, this, [this] {
        repeat_.setInterval(RepeatMs);
        // Like a held key: the repeat pauses while the pointer is off the pressed arrow.
        if (pointerInside_)
            step(pressed_);
    });
}

void SpinButton::setGlyphs(const QIcon& up, const QIcon& down)
{
    up_ = up;
    down_ = down;
    update();
}

SpinButton::Arrow SpinButton::arrowAt(QPoint pos) const
{
    if (!rect().contains(pos))
        return Arrow::None;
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
    if (event->button() != Qt::LeftButton || pressed_ != Arrow::None) {
        event->ignore();
        return;
    }
    const Arrow arrow = arrowAt(event->position().toPoint());
    if (arrow == Arrow::None)
        return;
    if (focusControl_ && !focusControl_->hasFocus() && focusControl_->isEnabled()
        && (focusControl_->focusPolicy() & Qt::ClickFocus))
        focusControl_->setFocus(Qt::MouseFocusReason);
    pressed_ = arrow;
    pointerInside_ = true;
    repeat_.start(FirstRepeatMs);
    update();
}

void SpinButton::mouseMoveEvent(QMouseEvent* event)
{
    if (pressed_ == Arrow::None)
        return;
    const bool inside = arrowAt(event->position().toPoint()) == pressed_;
    if (inside != pointerInside_) {
        pointerInside_ = inside;
        update();
    }
}

void SpinButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || pressed_ == Arrow::None)
        return;
    repeat_.stop();
    const Arrow arrow = pressed_;
    const bool inside = arrowAt(event->position().toPoint()) == arrow;
    pressed_ = Arrow::None;
    pointerInside_ = false;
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
        const bool down = pressed_ == arrows[i] && pointerInside_;
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = r;
        option.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, this);

        const QIcon& icon = i == 0 ? up_ : down_;
        const QPoint shift = down ? QPoint(1, 1) : QPoint(0, 0);
        if (!icon.isNull()) {
            // Placed by its logical size and drawn at its own: a denser glyph is not scaled again.
            const QSize size = icon.actualSize(QSize(64, 64));
            const QPixmap glyph = icon.pixmap(size, devicePixelRatioF());
            const QRect g(QPoint(0, 0), size);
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
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
}

} // namespace orlet
