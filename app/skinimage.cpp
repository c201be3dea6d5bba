#include "skinimage.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace orlet {

SkinImage::SkinImage(QWidget* parent)
    : QWidget(parent)
{
    if (parent)
        setGeometry(parent->rect());
    lower();
}

QRegion SkinImage::outlineOf(const QImage& picture)
{
    if (picture.isNull())
        return {};
    // Only the three colour bytes count: drop alpha from both sides before comparing.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb key = rgb.pixel(0, rgb.height() - 1);
    return QRegion(QBitmap::fromImage(rgb.createMaskFromColor(key, Qt::MaskInColor)));
}

void SkinImage::setPicture(const QImage& picture)
{
    picture_ = picture;
    pixmap_ = QPixmap::fromImage(picture);
    if (!picture.isNull()) {
        // The window takes the picture's size; nothing else may set it.
        if (QWidget* form = parentWidget())
            form->resize(picture.size());
        setGeometry(QRect(QPoint(0, 0), picture.size()));
    }
    applyOutline();
    update();
}

void SkinImage::applyOutline()
{
    QWidget* form = window();
    if (picture_.isNull()) {
        form->clearMask();
    } else {
        form->setMask(outlineOf(picture_).translated(mapTo(form, QPoint(0, 0))));
        ++outlineBuilds_;
    }
    outlineSize_ = size();
}

void SkinImage::resizeEvent(QResizeEvent*)
{
    if (size() != outlineSize_)
        applyOutline();
}

void SkinImage::paintEvent(QPaintEvent* event)
{
    if (pixmap_.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(event->rect(), pixmap_, event->rect());
}

void SkinImage::mousePressEvent(QMouseEvent* event)
{
    emit mouseDown(event->button(), event->modifiers(), event->position().toPoint());
    pressPos_ = event->globalPosition().toPoint();
    windowPos_ = window()->pos();
    pressed_ = true;
    systemMove_ = false;
    dragging_ = false;
}

void SkinImage::mouseMoveEvent(QMouseEvent* event)
{
    constexpr Qt::KeyboardModifiers blocking = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    if (!pressed_ || event->buttons() != Qt::LeftButton || (event->modifiers() & blocking))
        return;
    if (!dragging_) {
        dragging_ = true;
        // A window manager moves the window best; without one the request fails and we move it.
        QWindow* handle = window()->windowHandle();
        systemMove_ = handle && handle->startSystemMove();
    }
    if (systemMove_)
        return;
    // The window follows the pointer so that the pointer stays over the same point of the skin.
    window()->move(windowPos_ + (event->globalPosition().toPoint() - pressPos_));
}

void SkinImage::mouseReleaseEvent(QMouseEvent*)
{
    pressed_ = false;
    dragging_ = false;
    systemMove_ = false;
}

} // namespace orlet
