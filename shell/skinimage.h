#pragma once
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QWidget>

namespace orlet {

// The skin behind every control: paints its picture, gives the top-level window the outline of
// every pixel whose RGB differs from the bottom-left pixel, and lets the left button alone drag
// the window by the background. Where a compositor draws the screen the outline only decides where
// presses land, so there the window is translucent and the key pixels are painted clear.
class SkinImage : public QWidget {
    Q_OBJECT
public:
    // Decides translucency for its window, which must not have been created yet.
    explicit SkinImage(QWidget* parent);

    bool seeThrough() const { return FSeeThrough; }

    // The 1x picture: it sizes the window and gives the outline at every density.
    void setPicture(const QImage& picture);
    // The picture read from a file, with the drawings of it for denser screens beside it (see
    // shell/density.h). A denser one is read when the window is first painted at its density,
    // never on a 1x screen; the outline stays the 1x picture's.
    void setPictureFile(const QString& path);
    const QImage& picture() const { return FPicture; }
    // A 24-bit uncompressed bitmap read straight from its bytes, much faster than the generic
    // image reader on the way to the first show; anything else goes to the generic reader.
    static QImage readBitmap(const QString& path);
    // The outline of a picture: one-pixel-high runs of non-key pixels.
    static QRegion outlineOf(const QImage& picture);
    // The picture with every key pixel fully transparent and every other pixel opaque.
    static QImage seeThroughOf(const QImage& picture);
    int outlineBuilds() const { return FOutlineBuilds; }

signals:
    // Every press on the background, before any drag starts.
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applyOutline();
    // The picture drawn for the density of a device-pixel ratio, null where the 1x one serves.
    const QImage& denseFor(qreal devicePixelRatio);

    QImage FPicture;
    QImage FPainted; // what paintEvent draws: the picture, or its see-through form
    QString FPictureFile;
    QImage FDense; // FPainted drawn for denser screens, at FDenseDensity
    qreal FDenseDensity = 1.0;
    bool FSeeThrough = false;
    QSize FOutlineSize;
    int FOutlineBuilds = 0;
    bool FPressed = false;  // a button went down on the skin and none came up since
    bool FDragging = false; // this press has started moving the window
    bool FSystemMove = false;
    QPoint FPressPos;  // global pointer position at the press
    QPoint FWindowPos; // window position at the press
};

} // namespace orlet
