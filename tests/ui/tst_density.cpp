// The real main form on screens of 1x, 1.5x and 2x (three offscreen screens, tests/ui/screens.json):
// the skin and the glyphs are painted from the artwork drawn for the density, while the outline
// and every control stay where the layout puts them, in logical pixels.
#include "shell/density.h"
#include "shell/glyphbutton.h"
#include "shell/storedform.h"
#include "ui/frmorlet.h"

#include <QApplication>
#include <QClipboard>
#include <QScreen>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace orlet;

namespace {

QRgb Rgb(QRgb pixel) { return pixel & 0xffffff; }

QScreen* ScreenNamed(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

// The outline as the 1x bitmap spells it, one pixel at a time.
QRegion PixelsUnlikeKey(const QImage& picture)
{
    const QRgb key = Rgb(picture.pixel(0, picture.height() - 1));
    QRegion region;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (Rgb(picture.pixel(x, y)) != key)
                region += QRect(x, y, 1, 1);
    return region;
}

} // namespace

class TestUiDensity : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::screens().size(), 3);
        QGuiApplication::clipboard()->clear();
    }

    void artworkDensity_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<qreal>("density");
        QTest::addColumn<QString>("path");
        QTest::newRow("0.5") << 0.5 << 1.0 << ":/skin.bmp";
        QTest::newRow("1") << 1.0 << 1.0 << ":/skin.bmp";
        QTest::newRow("1.25") << 1.25 << 1.5 << ":/skin@1.5x.bmp";
        QTest::newRow("1.5") << 1.5 << 1.5 << ":/skin@1.5x.bmp";
        QTest::newRow("1.75") << 1.75 << 2.0 << ":/skin@2x.bmp";
        QTest::newRow("2") << 2.0 << 2.0 << ":/skin@2x.bmp";
        QTest::newRow("3") << 3.0 << 2.0 << ":/skin@2x.bmp";
    }

    void artworkDensity()
    {
        QFETCH(qreal, ratio);
        QFETCH(qreal, density);
        QFETCH(QString, path);
        QCOMPARE(ArtworkDensity(ratio), density);
        QCOMPARE(DensityPath(QStringLiteral(":/skin.bmp"), ArtworkDensity(ratio)), path);
    }

    void sameWindowAtEveryDensity_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("artwork");
        QTest::newRow("1") << "1x"
                           << ":/skin.bmp";
        QTest::newRow("1.5") << "1.5x"
                             << ":/skin@1.5x.bmp";
        QTest::newRow("2") << "2x"
                           << ":/skin@2x.bmp";
    }

    // Shown on the row's screen: the outline and the controls are those of the layout, and the
    // skin shows the committed picture of that density pixel for pixel, wherever that picture
    // differs from the 1x one stretched. (Moved there from another screen instead, Qt 6.8's
    // offscreen windows keep their size in device pixels, which no real desktop does.)
    void sameWindowAtEveryDensity()
    {
        QFETCH(QString, screen);
        QFETCH(QString, artwork);
        QScreen* target = ScreenNamed(screen);
        QVERIFY(target);

        auto form = std::make_unique<TfrmOrlet>();
        form->setScreen(target);
        form->move(target->geometry().topLeft() + QPoint(10, 10));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->screen(), target);

        const QImage base(QStringLiteral(":/skin.bmp"));
        const QImage dense(artwork);
        QVERIFY(!base.isNull() && !dense.isNull());
        const qreal scale = target->devicePixelRatio();
        QCOMPARE(form->devicePixelRatioF(), scale);

        QCOMPARE(form->size(), base.size());
        QCOMPARE(form->mask(), PixelsUnlikeKey(base));
        QRegion controls;
        for (const ControlEntry& entry : FormLayout()) {
            auto* control = form->findChild<QWidget*>(entry.name);
            QVERIFY2(control, qPrintable(entry.name));
            QCOMPARE(control->geometry(), entry.geometry);
            // At 1.5x a control's edge may end half way into a screen pixel.
            controls += entry.geometry.adjusted(-1, -1, 1, 1);
        }

        const QImage shown = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), dense.size());
        int compared = 0;
        for (int y = 0; y < dense.height(); ++y)
            for (int x = 0; x < dense.width(); ++x) {
                const QPoint logical(std::min(int((x + 0.5) / scale), base.width() - 1),
                                     std::min(int((y + 0.5) / scale), base.height() - 1));
                if (controls.contains(logical) || Rgb(dense.pixel(x, y)) == Rgb(base.pixel(logical)))
                    continue;
                ++compared;
                if (Rgb(shown.pixel(x, y)) != Rgb(dense.pixel(x, y)))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3, %4 draws %5")
                                         .arg(x)
                                         .arg(y)
                                         .arg(Rgb(shown.pixel(x, y)), 6, 16)
                                         .arg(artwork)
                                         .arg(Rgb(dense.pixel(x, y)), 6, 16)));
            }
        // At 1x nothing differs from itself; a denser picture must have detail of its own.
        if (scale > 1)
            QVERIFY2(compared > 2000, qPrintable(QString::number(compared)));
    }

    void glyphForDensity_data()
    {
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<QSize>("logical");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QString>("drawn");
        QTest::newRow("paste at 1") << ":/glyphs/paste.bmp" << QSize(16, 16) << 1.0 << ":/glyphs/paste.bmp";
        QTest::newRow("paste at 1.5")
            << ":/glyphs/paste.bmp" << QSize(16, 16) << 1.5 << ":/glyphs/paste@1.5x.bmp";
        QTest::newRow("paste at 2") << ":/glyphs/paste.bmp" << QSize(16, 16) << 2.0
                                    << ":/glyphs/paste@2x.bmp";
        QTest::newRow("spinup at 1.5")
            << ":/glyphs/spinup.bmp" << QSize(9, 6) << 1.5 << ":/glyphs/spinup@1.5x.bmp";
        QTest::newRow("spinup at 2") << ":/glyphs/spinup.bmp" << QSize(9, 6) << 2.0
                                     << ":/glyphs/spinup@2x.bmp";
    }

    // The icon hands out the committed drawing for the ratio, its key colour clear.
    void glyphForDensity()
    {
        QFETCH(QString, glyph);
        QFETCH(QSize, logical);
        QFETCH(qreal, ratio);
        QFETCH(QString, drawn);
        const QIcon icon = GlyphIcon(glyph);
        QCOMPARE(icon.actualSize(QSize(64, 64)), logical);
        const QPixmap pixmap = icon.pixmap(logical, ratio);
        QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(pixmap.size()) / ratio);

        const QImage expected(drawn);
        const QImage shown = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(shown.size(), expected.size());
        const QRgb key = Rgb(expected.pixel(0, expected.height() - 1));
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb want = Rgb(expected.pixel(x, y));
                if (want == key)
                    QCOMPARE(qAlpha(shown.pixel(x, y)), 0);
                else
                    QCOMPARE(shown.pixel(x, y), want | 0xff000000);
            }
    }
};

int main(int argc, char** argv)
{
    // Three screens of their own densities, whatever platform the environment names. The density
    // comes from Qt's own scaling, per screen name: on Qt 6.8 an offscreen window keeps ratio 1
    // whatever its screen's "dpr" says, so the screens file cannot give it.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ORLET_SCREENS_FILE);
    qputenv("QT_SCREEN_SCALE_FACTORS", "1x=1;1.5x=1.5;2x=2");
    qputenv("QT_SCALE_FACTOR_ROUNDING_POLICY", "PassThrough");
    QApplication app(argc, argv);
    TestUiDensity test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_density.moc"
