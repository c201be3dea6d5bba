// The embedded pictures and the click, read back from the resources exactly as the program
// reads them: file formats, the skin's outline against the window layout, the glyphs, the icon.
#include <QFile>
#include <QImage>
#include <QRect>
#include <QTransform>
#include <QtTest>
#include <queue>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

quint32 Le(const QByteArray& bytes, int offset, int size)
{
    quint32 v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | quint8(bytes.at(offset + i));
    return v;
}

QRgb Rgb(QRgb pixel) { return pixel & 0xffffff; }

// Key-coloured pixels that cannot be reached from the picture's border through other key
// pixels: each one would be a hole cut into the window.
int EnclosedKeyPixels(const QImage& image)
{
    const QRgb key = Rgb(image.pixel(0, image.height() - 1));
    const int w = image.width(), h = image.height();
    std::vector<char> reached(size_t(w) * h, 0);
    std::queue<QPoint> todo;
    auto visit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h || reached[size_t(y) * w + x] || Rgb(image.pixel(x, y)) != key)
            return;
        reached[size_t(y) * w + x] = 1;
        todo.push({x, y});
    };
    for (int x = 0; x < w; ++x) {
        visit(x, 0);
        visit(x, h - 1);
    }
    for (int y = 0; y < h; ++y) {
        visit(0, y);
        visit(w - 1, y);
    }
    while (!todo.empty()) {
        const QPoint p = todo.front();
        todo.pop();
        visit(p.x() + 1, p.y());
        visit(p.x() - 1, p.y());
        visit(p.x(), p.y() + 1);
        visit(p.x(), p.y() - 1);
    }
    int enclosed = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            enclosed += Rgb(image.pixel(x, y)) == key && !reached[size_t(y) * w + x];
    return enclosed;
}

struct Control {
    QString name;
    QRect rect;
};

// Every control of the window, the repeated ones built from their rules.
std::vector<Control> WindowControls()
{
    std::vector<Control> controls = {
        {"btnPaste", {537, 22, 23, 22}},        {"btnCopy", {568, 22, 23, 22}},
        {"btnExit", {599, 22, 23, 22}},         {"btnShiftLeft", {537, 49, 23, 22}},
        {"btnNot", {568, 49, 23, 22}},          {"btnShiftRight", {599, 49, 23, 22}},
        {"btnReset", {568, 74, 23, 22}},        {"lblStrPrefix", {149, 169, 41, 33}},
        {"edtString", {195, 169, 294, 33}},     {"lblDecPrefix", {149, 212, 41, 33}},
        {"edtDecSigned", {196, 211, 154, 35}},  {"edtDecUnsigned", {355, 212, 137, 33}},
        {"lblHexPrefix", {237, 260, 41, 33}},   {"edtHex", {284, 260, 113, 33}},
        {"lblOctPrefix", {236, 307, 41, 33}},   {"edtOct", {284, 307, 137, 33}},
        {"lblBinPrefix", {120, 354, 41, 33}},   {"edtBin", {168, 354, 363, 33}},
        {"lblFloatPrefix", {176, 401, 53, 33}}, {"edtFloat", {236, 401, 245, 33}},
    };
    // Indexed by 7 - nibble: the most significant nibble is leftmost.
    constexpr std::array<int, 8> groupStarts = {39, 111, 182, 253, 339, 411, 483, 555};
    constexpr std::array<int, 8> nibbleLefts = {39, 110, 181, 253, 338, 410, 483, 555};
    for (int bit = 0; bit < 32; ++bit)
        controls.push_back(
            {QString("b%1").arg(bit), {groupStarts[7 - bit / 4] + 16 * (3 - bit % 4), 102, 16, 16}});
    for (int nibble = 0; nibble < 8; ++nibble) {
        const QString suffix = nibble < 4 ? QString("L%1").arg(nibble) : QString("H%1").arg(nibble - 4);
        const int left = nibbleLefts[7 - nibble];
        controls.push_back({"edt" + suffix, {left, 124, 39, 33}});
        controls.push_back({"btn" + suffix, {left + 40, 125, 20, 33}});
    }
    return controls;
}

const QRgb White = qRgb(255, 255, 255);
const QRgb Olive = qRgb(128, 128, 0);

enum class Pointing { Left, Right, Up, Down };

} // namespace

Q_DECLARE_METATYPE(Pointing)

class TestResourcesAssets : public QObject {
    Q_OBJECT

private:
    QImage FSkin;

private slots:
    void initTestCase()
    {
        FSkin = QImage(":/skin.bmp");
        QVERIFY2(!FSkin.isNull(), "the skin is not among the linked resources");
    }

    void bitmapFormat_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("bitsPerPixel");
        QTest::addColumn<QRgb>("key");
        QTest::newRow("skin") << ":/skin.bmp" << 655 << 472 << 24 << White;
        for (const char* name : {"paste", "copy", "exit", "shiftleft", "not", "shiftright", "reset"})
            QTest::newRow(name) << QString(":/glyphs/%1.bmp").arg(name) << 16 << 16 << 24 << White;
        QTest::newRow("spinup") << ":/glyphs/spinup.bmp" << 9 << 6 << 32 << Olive;
        QTest::newRow("spindown") << ":/glyphs/spindown.bmp" << 9 << 6 << 32 << Olive;
        // Drawn again for denser screens: the logical size times the density, rounded up.
        for (const auto& [suffix, scale] : {std::pair {"@1.5x", 1.5}, std::pair {"@2x", 2.0}}) {
            auto pixels = [scale = scale](int logical) { return int(std::ceil(logical * scale)); };
            QTest::newRow(qPrintable(QString("skin%1").arg(suffix)))
                << QString(":/skin%1.bmp").arg(suffix) << pixels(655) << pixels(472) << 24 << White;
            for (const char* name : {"paste", "copy", "exit", "shiftleft", "not", "shiftright", "reset"})
                QTest::newRow(qPrintable(QString("%1%2").arg(name, suffix)))
                    << QString(":/glyphs/%1%2.bmp").arg(name, suffix) << pixels(16) << pixels(16) << 24
                    << White;
            for (const char* name : {"spinup", "spindown"})
                QTest::newRow(qPrintable(QString("%1%2").arg(name, suffix)))
                    << QString(":/glyphs/%1%2.bmp").arg(name, suffix) << pixels(9) << pixels(6) << 32
                    << Olive;
        }
    }

    // The headers are read field by field: the toolkit's reader would accept many variants.
    void bitmapFormat()
    {
        QFETCH(QString, path);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, bitsPerPixel);
        QFETCH(QRgb, key);

        const QByteArray bmp = ReadAll(path);
        const quint32 stride = (quint32(width) * bitsPerPixel / 8 + 3) & ~3u;
        const quint32 pixelBytes = stride * quint32(height);
        QCOMPARE(bmp.size(), qsizetype(14 + 40 + pixelBytes));
        QCOMPARE(bmp.left(2), QByteArray("BM"));
        QCOMPARE(Le(bmp, 2, 4), quint32(bmp.size())); // bfSize
        QCOMPARE(Le(bmp, 6, 4), 0u);                  // reserved
        QCOMPARE(Le(bmp, 10, 4), 54u);                // bfOffBits
        QCOMPARE(Le(bmp, 14, 4), 40u);                // biSize
        QCOMPARE(Le(bmp, 18, 4), quint32(width));
        QCOMPARE(Le(bmp, 22, 4), quint32(height)); // positive: bottom-up
        QCOMPARE(Le(bmp, 26, 2), 1u);              // planes
        QCOMPARE(Le(bmp, 28, 2), quint32(bitsPerPixel));
        QCOMPARE(Le(bmp, 30, 4), 0u);         // BI_RGB
        QCOMPARE(Le(bmp, 34, 4), pixelBytes); // biSizeImage
        QCOMPARE(Le(bmp, 38, 4), 2834u);
        QCOMPARE(Le(bmp, 42, 4), 2834u);
        QCOMPARE(Le(bmp, 46, 4), 0u); // colours used: none, no palette
        QCOMPARE(Le(bmp, 50, 4), 0u);

        const QImage image(path);
        QCOMPARE(image.size(), QSize(width, height));
        QCOMPARE(Rgb(image.pixel(0, height - 1)), Rgb(key));
        // The first stored row is the bottom one: its first pixel is the key, as blue, green, red.
        QCOMPARE(quint8(bmp.at(54)), quint8(qBlue(key)));
        QCOMPARE(quint8(bmp.at(55)), quint8(qGreen(key)));
        QCOMPARE(quint8(bmp.at(56)), quint8(qRed(key)));
    }

    void skinHeaderFigures()
    {
        // The figures the window code and the Windows build rely on, spelled out once.
        const QByteArray bmp = ReadAll(":/skin.bmp");
        QCOMPARE(bmp.size(), 14 + 928936);
        QCOMPARE(Le(bmp, 34, 4), 1968u * 472u);
    }

    void skinOutline()
    {
        QCOMPARE(Rgb(FSkin.pixel(0, FSkin.height() - 1)), Rgb(White));
        QCOMPARE(EnclosedKeyPixels(FSkin), 0);

        QRect shapeBounds;
        for (int y = 0; y < FSkin.height(); ++y)
            for (int x = 0; x < FSkin.width(); ++x)
                if (Rgb(FSkin.pixel(x, y)) != Rgb(White))
                    shapeBounds |= QRect(x, y, 1, 1);
        QVERIFY2(QRect(QPoint(10, 3), QPoint(649, 456)).contains(shapeBounds),
                 qPrintable(QString("shape spans columns %1-%2, rows %3-%4")
                                .arg(shapeBounds.left())
                                .arg(shapeBounds.right())
                                .arg(shapeBounds.top())
                                .arg(shapeBounds.bottom())));
        // Away from the edges the panel is its beige, give or take the sheen.
        const QColor middle = FSkin.pixelColor(320, 250);
        QVERIFY2(std::abs(middle.red() - 236) + std::abs(middle.green() - 233) + std::abs(middle.blue() - 216)
                     <= 12,
                 qPrintable(middle.name()));
    }

    void denseSkin_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<double>("scale");
        QTest::newRow("1.5x") << ":/skin@1.5x.bmp" << 1.5;
        QTest::newRow("2x") << ":/skin@2x.bmp" << 2.0;
    }

    // A denser skin is cut along the 1x outline: each pixel is the key exactly where the logical
    // pixel under its centre is. No pixel next to the key is a blend towards it (the see-through
    // form would show a pale fringe), and the picture is drawn, not the 1x one stretched.
    void denseSkin()
    {
        QFETCH(QString, path);
        QFETCH(double, scale);
        const QImage dense(path);
        QVERIFY(!dense.isNull());
        const QRgb key = Rgb(White);
        int ownDetail = 0;
        for (int y = 0; y < dense.height(); ++y)
            for (int x = 0; x < dense.width(); ++x) {
                const QRgb base = Rgb(FSkin.pixel(std::min(int((x + 0.5) / scale), FSkin.width() - 1),
                                                  std::min(int((y + 0.5) / scale), FSkin.height() - 1)));
                const QRgb pixel = Rgb(dense.pixel(x, y));
                if ((pixel == key) != (base == key))
                    QFAIL(qPrintable(QString("pixel %1,%2 off the 1x outline").arg(x).arg(y)));
                ownDetail += pixel != base;
                if (pixel == key)
                    continue;
                const bool touchesKey = (x > 0 && Rgb(dense.pixel(x - 1, y)) == key)
                    || (x + 1 < dense.width() && Rgb(dense.pixel(x + 1, y)) == key)
                    || (y > 0 && Rgb(dense.pixel(x, y - 1)) == key)
                    || (y + 1 < dense.height() && Rgb(dense.pixel(x, y + 1)) == key);
                const int distance = 3 * 255 - qRed(pixel) - qGreen(pixel) - qBlue(pixel);
                if (touchesKey && distance < 48)
                    QFAIL(qPrintable(QString("pixel %1,%2 next to the key is nearly white").arg(x).arg(y)));
            }
        QVERIFY2(ownDetail > dense.width() * dense.height() / 20, qPrintable(QString::number(ownDetail)));
    }

    void holeDetectorSeesAHole()
    {
        // A ring with a white centre: the one pixel the outline would cut out of the window.
        QImage ring(5, 5, QImage::Format_RGB32);
        ring.fill(White);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                ring.setPixel(i, j, qRgb(236, 233, 216));
        QCOMPARE(EnclosedKeyPixels(ring), 0);
        ring.setPixel(2, 2, White);
        QCOMPARE(EnclosedKeyPixels(ring), 1);
    }

    void controlInsideShape_data()
    {
        QTest::addColumn<QRect>("rect");
        for (const Control& c : WindowControls())
            QTest::newRow(qPrintable(c.name)) << c.rect;
    }

    // Every pixel under a control, and a margin around it, belongs to the window: a control
    // reaching the key colour would be cut by the outline.
    void controlInsideShape()
    {
        QFETCH(QRect, rect);
        constexpr int Margin = 3;
        const QRect area = rect.adjusted(-Margin, -Margin, Margin, Margin);
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (Rgb(FSkin.pixel(x, y)) == Rgb(White))
                    QFAIL(qPrintable(QString("key pixel at %1,%2").arg(x).arg(y)));
    }

    void glyphPicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("ink");
        QTest::newRow("paste") << "paste" << QColor(255, 214, 40); // yellow clipboard
        QTest::newRow("copy") << "copy" << QColor(200, 224, 250);  // pale blue sheets
        QTest::newRow("exit") << "exit" << QColor(212, 32, 32);    // red square
        QTest::newRow("shiftleft") << "shiftleft" << QColor(0, 0, 0);
        QTest::newRow("not") << "not" << QColor(64, 64, 64);
        QTest::newRow("shiftright") << "shiftright" << QColor(0, 0, 0);
        QTest::newRow("reset") << "reset" << QColor(64, 64, 64);
    }

    // Each glyph shows its own colour and a real drawing, not a blank or a stray dot.
    void glyphPicture()
    {
        QFETCH(QString, name);
        QFETCH(QColor, ink);
        const QImage glyph(":/glyphs/" + name + ".bmp");
        QCOMPARE(glyph.size(), QSize(16, 16));
        int drawn = 0, inInk = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const QColor c = glyph.pixelColor(x, y);
                drawn += Rgb(c.rgb()) != Rgb(White);
                inInk += std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green())
                        + std::abs(c.blue() - ink.blue())
                    < 40;
            }
        QVERIFY2(drawn >= 24, qPrintable(QString("%1 drawn pixels").arg(drawn)));
        QVERIFY2(inInk >= 12, qPrintable(QString("%1 pixels in the glyph's colour").arg(inInk)));
    }

    void arrowDirection_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Pointing>("pointing");
        for (const char* suffix : {"", "@1.5x", "@2x"}) {
            const QString s = QString::fromLatin1(suffix);
            QTest::newRow(qPrintable("shiftleft" + s)) << "shiftleft" + s << Pointing::Left;
            QTest::newRow(qPrintable("shiftright" + s)) << "shiftright" + s << Pointing::Right;
            QTest::newRow(qPrintable("spinup" + s)) << "spinup" + s << Pointing::Up;
            QTest::newRow(qPrintable("spindown" + s)) << "spindown" + s << Pointing::Down;
        }
    }

    // Turned so that it should point left, the arrow's leftmost ink lies in its middle band and
    // its top edge starts further right: a swapped or turned glyph fails.
    void arrowDirection()
    {
        QFETCH(QString, name);
        QFETCH(Pointing, pointing);
        const QImage raw(":/glyphs/" + name + ".bmp");
        QVERIFY(!raw.isNull());
        const int turn = pointing == Pointing::Left ? 0
            : pointing == Pointing::Up              ? -90
            : pointing == Pointing::Right           ? 180
                                                    : 90;
        const QImage image = raw.transformed(QTransform().rotate(turn));
        const QRgb key = Rgb(raw.pixel(0, raw.height() - 1));

        auto leftmostInk = [&](int y) {
            for (int x = 0; x < image.width(); ++x)
                if (Rgb(image.pixel(x, y)) != key)
                    return x;
            return -1;
        };
        int tipRow = -1, tipX = image.width(), topRow = -1;
        for (int y = 0; y < image.height(); ++y) {
            const int x = leftmostInk(y);
            if (x < 0)
                continue;
            if (topRow < 0)
                topRow = y;
            if (x < tipX) {
                tipX = x;
                tipRow = y;
            }
        }
        QVERIFY(topRow >= 0);
        QVERIFY2(tipRow * 3 >= image.height() && tipRow * 3 < 2 * image.height(),
                 qPrintable(QString("tip on row %1 of %2").arg(tipRow).arg(image.height())));
        QVERIFY(leftmostInk(topRow) > tipX);
    }

    void clickWave()
    {
        const QByteArray wav = ReadAll(":/click.wav");
        QCOMPARE(wav.size(), 1958);
        QCOMPARE(wav.mid(0, 4), QByteArray("RIFF"));
        QCOMPARE(Le(wav, 4, 4), 1950u);
        QCOMPARE(wav.mid(8, 4), QByteArray("WAVE"));
        QCOMPARE(wav.mid(12, 4), QByteArray("fmt "));
        QCOMPARE(Le(wav, 16, 4), 16u);
        QCOMPARE(Le(wav, 20, 2), 1u); // PCM
        QCOMPARE(Le(wav, 22, 2), 1u); // mono
        QCOMPARE(Le(wav, 24, 4), 44100u);
        QCOMPARE(Le(wav, 28, 4), 88200u); // bytes per second
        QCOMPARE(Le(wav, 32, 2), 2u);     // block align
        QCOMPARE(Le(wav, 34, 2), 16u);
        QCOMPARE(wav.mid(36, 4), QByteArray("data"));
        QCOMPARE(Le(wav, 40, 4), 1914u);

        std::vector<int> samples;
        for (int offset = 44; offset < wav.size(); offset += 2)
            samples.push_back(std::int16_t(Le(wav, offset, 2)));
        QCOMPARE(samples.size(), size_t(957));
        int loudest = 0;
        for (int s : samples)
            loudest = std::max(loudest, std::abs(s));
        QCOMPARE(loudest, 5589);
        // Soft at both ends: no pop as it starts or as it is cut off.
        QVERIFY(std::abs(samples.front()) < 300);
        QVERIFY(std::abs(samples.back()) < 300);
    }

    // The window icon and the Windows icon are one picture in the sixteen standard colours.
    void icon()
    {
        static const std::array<QRgb, 16> standard = {
            qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
            qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
        };
        const QImage png = QImage(":/orlet.png").convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(png.size(), QSize(32, 32));

        const QByteArray ico = ReadAll(QStringLiteral(ORLET_RESOURCES_DIR "/orlet.ico"));
        QCOMPARE(ico.size(), 6 + 16 + 40 + 64 + 512 + 128);
        QCOMPARE(Le(ico, 0, 2), 0u);
        QCOMPARE(Le(ico, 2, 2), 1u); // icon
        QCOMPARE(Le(ico, 4, 2), 1u); // one image
        QCOMPARE(quint8(ico.at(6)), quint8(32));
        QCOMPARE(quint8(ico.at(7)), quint8(32));
        QCOMPARE(quint8(ico.at(8)), quint8(16));
        QCOMPARE(Le(ico, 12, 2), 4u); // bits per pixel
        QCOMPARE(Le(ico, 14, 4), quint32(ico.size() - 22));
        QCOMPARE(Le(ico, 18, 4), 22u);
        QCOMPARE(Le(ico, 22, 4), 40u);
        QCOMPARE(Le(ico, 30, 4), 64u); // colour bitmap and mask
        QCOMPARE(Le(ico, 36, 2), 4u);
        for (int i = 0; i < 16; ++i) {
            const int at = 62 + 4 * i;
            QCOMPARE(qRgb(quint8(ico.at(at + 2)), quint8(ico.at(at + 1)), quint8(ico.at(at))), standard[i]);
        }

        int opaque = 0, transparent = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const int row = 31 - y;
                const int index = (quint8(ico.at(126 + row * 16 + x / 2)) >> (x % 2 ? 0 : 4)) & 0xf;
                const bool masked = (quint8(ico.at(638 + row * 4 + x / 8)) >> (7 - x % 8)) & 1;
                const QRgb pngPixel = png.pixel(x, y);
                QCOMPARE(masked, qAlpha(pngPixel) == 0);
                if (masked) {
                    ++transparent;
                    continue;
                }
                ++opaque;
                QCOMPARE(qAlpha(pngPixel), 255);
                QCOMPARE(Rgb(pngPixel), Rgb(standard[index]));
            }
        QVERIFY(opaque > 300);
        QVERIFY(transparent > 50);
    }
};

QTEST_MAIN(TestResourcesAssets)
#include "tst_assets.moc"
