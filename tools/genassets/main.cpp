// Draws every picture and sound the program carries and writes them under the folder given:
//   orlet_genassets <resources folder>
// The skin and the glyphs are drawn again for denser screens, as NAME@1.5x.bmp and NAME@2x.bmp.
#include "appicon.h"
#include "bmpfile.h"
#include "clicksound.h"
#include "glyphart.h"
#include "skinpainter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <vector>

namespace {

void Write(const QDir& dir, const QString& path, const QByteArray& bytes)
{
    const QString full = dir.filePath(path);
    QDir().mkpath(QFileInfo(full).path());
    QFile file(full);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + full.toStdString());
    std::printf("%s (%lld bytes)\n", qPrintable(full), static_cast<long long>(bytes.size()));
}

// The densities drawn besides 1x, with the suffix their files carry.
constexpr struct {
    double scale;
    const char* suffix;
} Densities[] = {{1.5, "@1.5x"}, {2.0, "@2x"}};

QString WithSuffix(const QString& path, const char* suffix)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    return path.left(dot) + QLatin1String(suffix) + path.mid(dot);
}

// No pixel next to the key colour comes within a blend's reach of it: the see-through form and
// the transparent glyphs would show a pale fringe. Returns how far the nearest such pixel is.
int CheckFringe(const QImage& image, const QString& name)
{
    constexpr int Reach = 48; // sum over the three channels
    const QRgb key = image.pixel(0, image.height() - 1) & 0xffffff;
    auto isKey = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < image.width() && y < image.height()
            && (image.pixel(x, y) & 0xffffff) == key;
    };
    int nearest = 3 * 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (isKey(x, y) || !(isKey(x - 1, y) || isKey(x + 1, y) || isKey(x, y - 1) || isKey(x, y + 1)))
                continue;
            const QRgb pixel = image.pixel(x, y);
            nearest = std::min(nearest,
                               std::abs(qRed(pixel) - qRed(key)) + std::abs(qGreen(pixel) - qGreen(key))
                                   + std::abs(qBlue(pixel) - qBlue(key)));
        }
    if (nearest < Reach)
        throw std::runtime_error(name.toStdString() + ": a pixel next to the key is nearly the key");
    return nearest;
}

// A denser skin must cut the window along the same outline as the 1x one: each of its pixels is
// the key colour exactly when the logical pixel under its centre is.
void CheckOutline(const QImage& base, const QImage& dense, double scale, const QString& name)
{
    const QRgb key = base.pixel(0, base.height() - 1) & 0xffffff;
    for (int y = 0; y < dense.height(); ++y)
        for (int x = 0; x < dense.width(); ++x) {
            const int lx = std::min(int((x + 0.5) / scale), base.width() - 1);
            const int ly = std::min(int((y + 0.5) / scale), base.height() - 1);
            if (((dense.pixel(x, y) & 0xffffff) == key) != ((base.pixel(lx, ly) & 0xffffff) == key))
                throw std::runtime_error(name.toStdString() + ": key pixels off the 1x outline");
        }
}

// The figures worth knowing about the outline: key-coloured pixels and runs of shape pixels.
void Describe(const QImage& skin)
{
    const QRgb key = skin.pixel(0, skin.height() - 1) & 0xffffff;
    long white = 0, runs = 0, rows = 0, twoRunRows = 0;
    for (int y = 0; y < skin.height(); ++y) {
        int rowRuns = 0;
        bool inside = false;
        for (int x = 0; x < skin.width(); ++x) {
            const bool shape = (skin.pixel(x, y) & 0xffffff) != key;
            white += !shape;
            rowRuns += shape && !inside;
            inside = shape;
        }
        runs += rowRuns;
        rows += rowRuns > 0;
        twoRunRows += rowRuns > 1;
    }
    std::printf("skin: %ld key pixels, %ld runs over %ld rows (%ld rows with more than one run)\n", white,
                runs, rows, twoRunRows);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
        return 2;
    }
    try {
        const QDir out(QString::fromLocal8Bit(argv[1]));
        const QImage skin = genassets::SkinPicture();
        Describe(skin);
        CheckFringe(skin, "skin.bmp");
        Write(out, "skin.bmp", genassets::BmpFile(skin, 24));
        for (const auto& glyph : genassets::Glyphs()) {
            CheckFringe(glyph.image, glyph.path);
            Write(out, glyph.path, genassets::BmpFile(glyph.image, glyph.bitsPerPixel));
        }
        for (const auto& density : Densities) {
            const QString skinPath = WithSuffix("skin.bmp", density.suffix);
            const QImage denseSkin = genassets::SkinPicture(density.scale);
            CheckOutline(skin, denseSkin, density.scale, skinPath);
            std::printf("%s: on the 1x outline, nearest colour next to the key %d away\n",
                        qPrintable(skinPath), CheckFringe(denseSkin, skinPath));
            Write(out, skinPath, genassets::BmpFile(denseSkin, 24));
            for (const auto& glyph : genassets::Glyphs(density.scale)) {
                const QString path = WithSuffix(glyph.path, density.suffix);
                CheckFringe(glyph.image, path);
                Write(out, path, genassets::BmpFile(glyph.image, glyph.bitsPerPixel));
            }
        }
        Write(out, "click.wav", genassets::ClickWave());
        const QImage icon = genassets::AppIcon();
        Write(out, "orlet.ico", genassets::IcoFile(icon));
        if (!icon.save(out.filePath("orlet.png"), "PNG"))
            throw std::runtime_error("cannot write orlet.png");
        std::printf("%s\n", qPrintable(out.filePath("orlet.png")));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orlet_genassets: %s\n", e.what());
        return 1;
    }
    return 0;
}
