#include "shell/skinimage.h"

#include "shell/density.h"

#include "platform/session.h"

#include <QFile>
#include <QGuiApplication>
#include <QList>
#include <QMouseEvent>
#include <QPainter>
#include <QResource>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace orlet {

SkinImage::SkinImage(QWidget* parent)
    : QWidget(parent)
{
    if (parent)
        setGeometry(parent->rect());
    lower();
    // Translucency has to be chosen before the window exists (it picks the window's visual).
    QWidget* form = window();
    if (form != this && !form->testAttribute(Qt::WA_WState_Created)
        && Session::current().compositorDrawsScreen()) {
        form->setAttribute(Qt::WA_TranslucentBackground);
        FSeeThrough = true;
    }
}

namespace {

std::uint32_t LittleEndian(const uchar* p, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

} // namespace

QImage SkinImage::readBitmap(const QString& path)
{
    QByteArray file;
    QResource resource(path);
    const uchar* bytes = nullptr;
    qint64 size = 0;
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression) {
        bytes = resource.data(); // in place, no copy
        size = resource.size();
    } else {
        QFile input(path);
        if (!input.open(QIODevice::ReadOnly))
            return {};
        file = input.readAll();
        bytes = reinterpret_cast<const uchar*>(file.constData());
        size = file.size();
    }
    constexpr int FileHeader = 14, InfoHeader = 40;
    if (size < FileHeader + InfoHeader || bytes[0] != 'B' || bytes[1] != 'M')
        return QImage::fromData(bytes, int(size));
    const uchar* info = bytes + FileHeader;
    const std::uint32_t offset = LittleEndian(bytes + 10, 4);
    const std::uint32_t headerSize = LittleEndian(info, 4);
    const auto width = std::int32_t(LittleEndian(info + 4, 4));
    const auto height = std::int32_t(LittleEndian(info + 8, 4));
    const std::uint32_t planes = LittleEndian(info + 12, 2);
    const std::uint32_t depth = LittleEndian(info + 14, 2);
    const std::uint32_t compression = LittleEndian(info + 16, 4);
    const qint64 rows = height < 0 ? -qint64(height) : height;
    const qint64 stride = (qint64(width) * 3 + 3) & ~qint64(3);
    if (headerSize < InfoHeader || planes != 1 || depth != 24 || compression != 0 || width <= 0
        || width > 16384 || rows == 0 || rows > 16384 || offset > size || size - offset < stride * rows)
        return QImage::fromData(bytes, int(size));
    // Rows are BGR, padded to four bytes; a positive height stores them bottom-up. Converted in
    // one pass to the format the window paints and the outline reads, so neither converts again.
    QImage picture(width, int(rows), QImage::Format_RGB32);
    for (int y = 0; y < int(rows); ++y) {
        const uchar* in = bytes + offset + stride * (height > 0 ? rows - 1 - y : y);
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x, in += 3)
            out[x] = qRgb(in[2], in[1], in[0]);
    }
    return picture;
}

QRegion SkinImage::outlineOf(const QImage& picture)
{
    if (picture.isNull())
        return {};
    // Only the three colour bytes count: drop alpha from both sides before comparing.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb key = rgb.pixel(0, rgb.height() - 1) & RGB_MASK;
    // One rectangle per run of non-key pixels, rows that repeat the row above merged into one
    // band: the banded, coalesced form QRegion keeps, so it takes the rectangles as they are
    // (far cheaper than going through a bitmap).
    QList<QRect> runs;
    qsizetype band = 0; // first rectangle of the band the last row went into
    const int width = rgb.width();
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        const qsizetype start = runs.size();
        for (int x = 0; x < width;) {
            while (x < width && (row[x] & RGB_MASK) == key)
                ++x;
            const int left = x;
            while (x < width && (row[x] & RGB_MASK) != key)
                ++x;
            if (x > left)
                runs.append(QRect(left, y, x - left, 1));
        }
        const qsizetype count = runs.size() - start;
        const bool repeats = count > 0 && start - band == count && runs[band].bottom() == y - 1
            && std::equal(runs.cbegin() + band, runs.cbegin() + start, runs.cbegin() + start,
                          [](const QRect& a, const QRect& b) {
                              return a.left() == b.left() && a.width() == b.width();
                          });
        if (repeats) {
            runs.resize(start);
            for (qsizetype i = band; i < start; ++i)
                runs[i].setBottom(y);
        } else if (count > 0) {
            band = start;
        }
    }
    QRegion outline;
    outline.setRects(runs.constData(), int(runs.size()));
    return outline;
}

QImage SkinImage::seeThroughOf(const QImage& picture)
{
    if (picture.isNull())
        return {};
    // Alpha dropped first, as the outline drops it, so that premultiplying changes no colour.
    QImage clear
        = picture.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRgb key = clear.pixel(0, clear.height() - 1) & RGB_MASK;
    for (int y = 0; y < clear.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(clear.scanLine(y));
        for (int x = 0; x < clear.width(); ++x)
            row[x] = (row[x] & RGB_MASK) == key ? 0 : row[x] | ~RGB_MASK;
    }
    return clear;
}

void SkinImage::setPicture(const QImage& picture)
{
    FPictureFile.clear();
    FDense = QImage();
    FDenseDensity = 1.0;
    FPicture = picture.convertToFormat(QImage::Format_RGB32); // no copy for the skin
    FPainted = FSeeThrough ? seeThroughOf(FPicture) : FPicture;
    if (!picture.isNull()) {
        // The window takes the picture's size and keeps it: nothing else may set it, and a tiling
        // compositor floats a window that cannot be resized instead of tiling it.
        if (QWidget* form = parentWidget())
            form->setFixedSize(picture.size());
        setGeometry(QRect(QPoint(0, 0), picture.size()));
    }
    applyOutline();
    update();
}

void SkinImage::setPictureFile(const QString& path)
{
    setPicture(readBitmap(path));
    FPictureFile = path;
}

const QImage& SkinImage::denseFor(qreal devicePixelRatio)
{
    const qreal density = FPictureFile.isEmpty() ? 1.0 : ArtworkDensity(devicePixelRatio);
    if (density == FDenseDensity)
        return FDense;
    FDenseDensity = density;
    FDense = QImage();
    if (density > 1.0) {
        QImage dense = readBitmap(DensityPath(FPictureFile, density));
        const QSize expected(int(std::ceil(FPicture.width() * density)),
                             int(std::ceil(FPicture.height() * density)));
        // Drawn for no such density: the 1x picture, stretched by the painter.
        if (dense.size() == expected) {
            FDense = FSeeThrough ? seeThroughOf(dense) : std::move(dense);
            FDense.setDevicePixelRatio(density);
        }
    }
    return FDense;
}

void SkinImage::applyOutline()
{
    QWidget* form = window();
    if (FPicture.isNull()) {
        form->clearMask();
    } else {
        form->setMask(outlineOf(FPicture).translated(mapTo(form, QPoint(0, 0))));
        ++FOutlineBuilds;
    }
    FOutlineSize = size();
}

void SkinImage::resizeEvent(QResizeEvent*)
{
    if (size() != FOutlineSize)
        applyOutline();
}

void SkinImage::paintEvent(QPaintEvent* event)
{
    if (FPainted.isNull())
        return;
    QPainter painter(this);
    const QImage& dense = denseFor(devicePixelRatioF());
    if (dense.isNull()) {
        painter.drawImage(event->rect(), FPainted, event->rect());
        return;
    }
    // At its own density over the same logical area: one picture pixel to each screen pixel.
    painter.setClipRegion(event->region());
    painter.drawImage(QPoint(0, 0), dense);
}

void SkinImage::mousePressEvent(QMouseEvent* event)
{
    emit mouseDown(event->button(), event->modifiers(), event->position().toPoint());
    FPressPos = event->globalPosition().toPoint();
    FWindowPos = window()->pos();
    FPressed = true;
    FSystemMove = false;
    FDragging = false;
}

void SkinImage::mouseMoveEvent(QMouseEvent* event)
{
    constexpr Qt::KeyboardModifiers blocking = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    if (!FPressed || event->buttons() != Qt::LeftButton || (event->modifiers() & blocking))
        return;
    if (!FDragging) {
        FDragging = true;
        // A window manager moves the window best; without one the request fails and we move it.
        QWindow* handle = window()->windowHandle();
        FSystemMove = handle && handle->startSystemMove();
    }
    if (FSystemMove)
        return;
    // The window follows the pointer so that the pointer stays over the same point of the skin.
    window()->move(FWindowPos + (event->globalPosition().toPoint() - FPressPos));
}

void SkinImage::mouseReleaseEvent(QMouseEvent*)
{
    FPressed = false;
    FDragging = false;
    FSystemMove = false;
}

} // namespace orlet
