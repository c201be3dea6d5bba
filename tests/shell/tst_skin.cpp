// The skinned window: the outline taken from the picture and dragging by the background.
#include "shell/skinimage.h"

#include "platform/session.h"

#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace orlet;

namespace {

// The pixel set the outline must be: every pixel whose RGB differs from the bottom-left one's,
// built one pixel at a time.
QRegion PixelsUnlikeKey(const QImage& picture)
{
    const QRgb key = picture.pixel(0, picture.height() - 1) & 0xFFFFFF;
    QRegion region;
    for (int y = 0; y < picture.height(); ++y) {
        int x = 0;
        while (x < picture.width()) {
            if ((picture.pixel(x, y) & 0xFFFFFF) == key) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < picture.width() && (picture.pixel(x, y) & 0xFFFFFF) != key)
                ++x;
            region += QRect(start, y, x - start, 1);
        }
    }
    return region;
}

qint64 Area(const QRegion& region)
{
    qint64 area = 0;
    for (const QRect& r : region)
        area += qint64(r.width()) * r.height();
    return area;
}

// A skinned window as the program makes one, on a small picture.
struct SkinnedWindow {
    QWidget form;
    SkinImage* skin;
    explicit SkinnedWindow(const QImage& picture)
    {
        form.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        form.resize(30, 20);
        skin = new SkinImage(&form);
        skin->setPicture(picture);
        form.move(100, 100);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }

    // A pointer event at a point of the screen, as the skin sees it where the window is now.
    void send(QEvent::Type type, QPoint screen, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, skin->mapFromGlobal(screen), screen, button, buttons, modifiers);
        QApplication::sendEvent(skin, &event);
    }
    QPoint screen(QPoint local) const { return skin->mapToGlobal(local); }
};

QImage Picture(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter(&picture).fillRect(QRect(QPoint(2, 2), size - QSize(4, 4)), QColor(236, 233, 216));
    return picture;
}

} // namespace

class TestShellSkin : public QObject {
    Q_OBJECT
private slots:
    void outlineOfSmallPicture_data();
    void outlineOfSmallPicture();
    void outlineIgnoresAlpha();
    void keyColourIsTheBottomLeftPixel();
    void outlineOfTheSkin();
    void pictureShapesAndSizesTheWindow();
    void controlsStayAboveTheSkin();
    void dragging_data();
    void dragging();
    void everyPressIsReported();
    void releaseEndsTheDrag();
    void readBitmapMatchesGenericReader_data();
    void readBitmapMatchesGenericReader();
    void seeThroughClearsExactlyTheKeyPixels();
    void translucentOnlyWhereACompositorDraws_data();
    void translucentOnlyWhereACompositorDraws();
};

void TestShellSkin::outlineOfSmallPicture_data()
{
    // Pictures drawn as rows of characters: '.' the key colour (blue, bottom-left), '#' white and
    // '+' a near-key blue that belongs to the shape.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QRegion>("expected");

    QRegion holes;
    holes += QRect(2, 0, 2, 1);
    holes += QRect(1, 1, 4, 1);
    holes += QRect(0, 3, 2, 1);
    holes += QRect(3, 3, 3, 1);
    holes += QRect(0, 4, 2, 1);
    holes += QRect(4, 4, 2, 1);
    holes += QRect(1, 5, 5, 1);
    QTest::newRow("..##.. .####. ...... ##.### #+..## .#####")
        << QStringList {"..##..", ".####.", "......", "##.###", "#+..##", ".#####"} << holes;
    // Equal runs either side of an empty row are two shapes: the row between them stays outside.
    QRegion gap;
    gap += QRect(1, 0, 2, 2);
    gap += QRect(1, 3, 2, 1);
    QTest::newRow(".##. .##. .... .##. ....") << QStringList {".##.", ".##.", "....", ".##.", "...."} << gap;
}

void TestShellSkin::outlineOfSmallPicture()
{
    QFETCH(QStringList, rows);
    QFETCH(QRegion, expected);
    QImage picture(int(rows[0].size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QChar c = rows[y][x];
            picture.setPixel(x, y,
                             c == u'#'       ? qRgb(255, 255, 255)
                                 : c == u'+' ? qRgb(0, 0, 254)
                                             : qRgb(0, 0, 255));
        }
    }

    const QRegion outline = SkinImage::outlineOf(picture);
    QCOMPARE(outline, expected);
    QCOMPARE(outline, PixelsUnlikeKey(picture));
    QVERIFY(!outline.contains(QPoint(0, picture.height() - 1))); // the key pixel itself is outside
    QVERIFY(SkinImage::outlineOf(QImage()).isEmpty());
}

void TestShellSkin::outlineIgnoresAlpha()
{
    QImage picture(4, 2, QImage::Format_ARGB32);
    picture.fill(qRgba(10, 20, 30, 255));
    picture.setPixel(1, 0, qRgba(10, 20, 30, 0));   // the key's RGB at another alpha: outside
    picture.setPixel(2, 0, qRgba(10, 20, 31, 255)); // another RGB: inside
    QCOMPARE(SkinImage::outlineOf(picture), QRegion(2, 0, 1, 1));
}

void TestShellSkin::keyColourIsTheBottomLeftPixel()
{
    // Four corners of four colours; K, the bottom-left one's, is the only colour cut away.
    //   T s s R
    //   s K s s
    //   K s s B
    const QRgb key = qRgb(0, 0, 200);
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(qRgb(236, 233, 216));
    picture.setPixel(0, 0, qRgb(200, 0, 0));
    picture.setPixel(3, 0, qRgb(0, 200, 0));
    picture.setPixel(3, 2, qRgb(0, 0, 0));
    picture.setPixel(0, 2, key);
    picture.setPixel(1, 1, key);
    QRegion expected;
    expected += QRect(0, 0, 4, 1);
    expected += QRect(0, 1, 1, 1);
    expected += QRect(2, 1, 2, 1);
    expected += QRect(1, 2, 3, 1);
    QCOMPARE(SkinImage::outlineOf(picture), expected);
}

void TestShellSkin::outlineOfTheSkin()
{
    const QImage skin(QStringLiteral(":/skin.bmp"));
    if (skin.isNull())
        QSKIP("the skin picture is not built in");
    const QRegion outline = SkinImage::outlineOf(skin);
    QCOMPARE(outline, PixelsUnlikeKey(skin));
    QVERIFY(!outline.contains(QPoint(0, skin.height() - 1)));
    QVERIFY(Area(outline) > 0 && Area(outline) < qint64(skin.width()) * skin.height());
}

void TestShellSkin::pictureShapesAndSizesTheWindow()
{
    const QImage picture = Picture(QSize(40, 24));
    SkinnedWindow window(picture);
    QCOMPARE(window.form.size(), QSize(40, 24));
    QCOMPARE(window.skin->geometry(), QRect(0, 0, 40, 24));
    QCOMPARE(window.form.mask(), SkinImage::outlineOf(picture));
    QCOMPARE(window.form.mask(), QRegion(2, 2, 36, 20));
    QCOMPARE(window.skin->outlineBuilds(), 1);

    // Showing, moving and repainting keep the outline; a new size rebuilds it.
    window.form.move(150, 120);
    window.form.repaint();
    QCOMPARE(window.skin->outlineBuilds(), 1);
    window.skin->resize(50, 30);
    QCOMPARE(window.skin->outlineBuilds(), 2);

    // The picture is what the window shows.
    const QImage shown = window.form.grab().toImage();
    QCOMPARE(shown.pixelColor(10, 10), QColor(236, 233, 216));
}

void TestShellSkin::controlsStayAboveTheSkin()
{
    // The controls exist before the skin is added, as in the program.
    QWidget form;
    auto* control = new QPushButton(&form);
    control->setGeometry(5, 5, 20, 10);
    auto* skin = new SkinImage(&form);
    skin->setPicture(Picture(QSize(40, 24)));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.childAt(10, 10), control);
    QCOMPARE(form.childAt(30, 20), skin);

    // Presses as the window system delivers them: to whatever lies under the pointer.
    QSignalSpy pressed(skin, &SkinImage::mouseDown);
    QTest::mouseClick(form.windowHandle(), Qt::RightButton, {}, QPoint(10, 10));
    QCOMPARE(pressed.count(), 0); // a press on a control never reaches the skin
    QTest::mouseClick(form.windowHandle(), Qt::RightButton, {}, QPoint(30, 20));
    QCOMPARE(pressed.count(), 1);
}

void TestShellSkin::dragging_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::MouseButtons>("held");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("moves");
    QTest::newRow("left") << Qt::LeftButton << Qt::MouseButtons(Qt::LeftButton) << Qt::KeyboardModifiers()
                          << true;
    QTest::newRow("right") << Qt::RightButton << Qt::MouseButtons(Qt::RightButton) << Qt::KeyboardModifiers()
                           << false;
    QTest::newRow("middle") << Qt::MiddleButton << Qt::MouseButtons(Qt::MiddleButton)
                            << Qt::KeyboardModifiers() << false;
    QTest::newRow("left+shift") << Qt::LeftButton << Qt::MouseButtons(Qt::LeftButton)
                                << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
    QTest::newRow("left+ctrl") << Qt::LeftButton << Qt::MouseButtons(Qt::LeftButton)
                               << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
    QTest::newRow("left+alt") << Qt::LeftButton << Qt::MouseButtons(Qt::LeftButton)
                              << Qt::KeyboardModifiers(Qt::AltModifier) << false;
    QTest::newRow("left+right") << Qt::LeftButton << (Qt::LeftButton | Qt::RightButton)
                                << Qt::KeyboardModifiers() << false;
}

void TestShellSkin::dragging()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::MouseButtons, held);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, moves);

    SkinnedWindow window(Picture(QSize(40, 24)));
    const QPoint start = window.form.pos();
    const QPoint press = window.screen({10, 8});
    window.send(QEvent::MouseButtonPress, press, button, held, modifiers);
    window.send(QEvent::MouseMove, press + QPoint(7, 3), Qt::NoButton, held, modifiers);
    QCOMPARE(window.form.pos(), moves ? start + QPoint(7, 3) : start);
    window.send(QEvent::MouseMove, press + QPoint(30, -5), Qt::NoButton, held, modifiers);
    QCOMPARE(window.form.pos(), moves ? start + QPoint(30, -5) : start);
    // The pointer is still over the skin point it pressed.
    QCOMPARE(window.skin->mapFromGlobal(press + QPoint(30, -5)), moves ? QPoint(10, 8) : QPoint(40, 3));
    window.send(QEvent::MouseButtonRelease, press + QPoint(30, -5), button, Qt::NoButton, modifiers);
    QCOMPARE(window.skin->outlineBuilds(), 1); // moving never rebuilds the outline
}

void TestShellSkin::everyPressIsReported()
{
    SkinnedWindow window(Picture(QSize(40, 24)));
    QList<QString> order;
    connect(window.skin, &SkinImage::mouseDown, window.skin,
            [&](Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos) {
                order << QStringLiteral("%1/%2/%3,%4")
                             .arg(int(button))
                             .arg(int(modifiers))
                             .arg(pos.x())
                             .arg(pos.y());
            });
    window.send(QEvent::MouseButtonPress, window.screen({5, 6}), Qt::LeftButton, Qt::LeftButton);
    window.send(QEvent::MouseButtonPress, window.screen({7, 8}), Qt::RightButton,
                Qt::LeftButton | Qt::RightButton, Qt::ShiftModifier);
    window.send(QEvent::MouseButtonPress, window.screen({9, 10}), Qt::MiddleButton, Qt::MiddleButton,
                Qt::ControlModifier);
    QCOMPARE(
        order,
        QStringList({QStringLiteral("%1/0/5,6").arg(int(Qt::LeftButton)),
                     QStringLiteral("%1/%2/7,8").arg(int(Qt::RightButton)).arg(int(Qt::ShiftModifier)),
                     QStringLiteral("%1/%2/9,10").arg(int(Qt::MiddleButton)).arg(int(Qt::ControlModifier))}));
}

void TestShellSkin::releaseEndsTheDrag()
{
    SkinnedWindow window(Picture(QSize(40, 24)));
    const QPoint start = window.form.pos();
    const QPoint press = window.screen({10, 8});
    window.send(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    window.send(QEvent::MouseMove, press + QPoint(4, 0), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(window.form.pos(), start + QPoint(4, 0));
    window.send(QEvent::MouseButtonRelease, press + QPoint(4, 0), Qt::LeftButton, Qt::NoButton);
    window.send(QEvent::MouseMove, press + QPoint(20, 0), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(window.form.pos(), start + QPoint(4, 0));
}

// The fast reader must give exactly the pixels of the generic one: rows the right way up, row
// padding skipped, and anything it does not handle passed on.
void TestShellSkin::readBitmapMatchesGenericReader_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    QTest::newRow("the skin") << ":/skin.bmp" << QByteArray() << QSize(655, 472);
    QTest::newRow("odd width 24-bit") << QString() << QByteArray("BMP") << QSize(5, 3);
    QTest::newRow("png") << QString() << QByteArray("PNG") << QSize(7, 2);
}

void TestShellSkin::readBitmapMatchesGenericReader()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    QTemporaryDir dir;
    if (path.isEmpty()) {
        QImage picture(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                picture.setPixel(x, y, qRgb(40 * x, 90 * y, 7 * x * y));
        path = dir.filePath("picture." + QString::fromLatin1(format).toLower());
        QVERIFY(picture.save(path, format.constData()));
    }
    const QImage fast = orlet::SkinImage::readBitmap(path);
    const QImage generic(path);
    QCOMPARE(fast.size(), size);
    QCOMPARE(fast.convertToFormat(QImage::Format_RGB32), generic.convertToFormat(QImage::Format_RGB32));
}

void TestShellSkin::seeThroughClearsExactlyTheKeyPixels()
{
    // Key white in the bottom-left corner; a near-white, a key colour with a different alpha and
    // a dark pixel beside it. Only the RGB decides, and what stays is fully opaque.
    QImage picture(4, 2, QImage::Format_ARGB32);
    const QRgb pixels[2][4]
        = {{qRgba(255, 255, 255, 10), qRgb(255, 255, 254), qRgb(10, 20, 30), qRgba(236, 233, 216, 128)},
           {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgba(255, 255, 255, 255), qRgb(1, 2, 3)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            picture.setPixel(x, y, pixels[y][x]);
    const QImage clear = SkinImage::seeThroughOf(picture);
    QCOMPARE(clear.size(), picture.size());
    const QRegion outline = SkinImage::outlineOf(picture);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const QColor shown = clear.pixelColor(x, y);
            const QRgb original = pixels[y][x];
            if (outline.contains(QPoint(x, y)))
                QCOMPARE(shown, QColor(qRed(original), qGreen(original), qBlue(original)));
            else
                QCOMPARE(shown.alpha(), 0);
        }
    }
    QCOMPARE(Area(outline), 5);
    QVERIFY(SkinImage::seeThroughOf(QImage()).isNull());
}

void TestShellSkin::translucentOnlyWhereACompositorDraws_data()
{
    QTest::addColumn<Session::Kind>("kind");
    QTest::addColumn<bool>("seeThrough");
    QTest::newRow("bare X server") << Session::Kind::X11 << false;
    QTest::newRow("offscreen") << Session::Kind::Offscreen << false;
    QTest::newRow("X11 with a compositing manager") << Session::Kind::X11Composited << true;
    QTest::newRow("Xwayland") << Session::Kind::Xwayland << true;
    QTest::newRow("Wayland") << Session::Kind::Wayland << true;
}

void TestShellSkin::translucentOnlyWhereACompositorDraws()
{
    // On a bare X server the outline alone shapes the window and nothing is translucent; where a
    // compositor draws, the key colour is painted clear instead.
    QFETCH(Session::Kind, kind);
    QFETCH(bool, seeThrough);
    Session::replace(Session(kind));
    SkinnedWindow window(Picture(QSize(40, 24)));
    Session::replace(Session());
    QCOMPARE(window.skin->seeThrough(), seeThrough);
    QCOMPARE(window.form.testAttribute(Qt::WA_TranslucentBackground), seeThrough);
    QCOMPARE(window.form.grab().toImage().pixelColor(0, 23).alpha(), seeThrough ? 0 : 255);
    // The size is fixed to the picture's.
    QCOMPARE(window.form.minimumSize(), QSize(40, 24));
    QCOMPARE(window.form.maximumSize(), QSize(40, 24));
}

QTEST_MAIN(TestShellSkin)
#include "tst_skin.moc"
