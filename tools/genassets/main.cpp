// Draws every picture and sound the program carries and writes them under the folder given:
//   orlet_genassets <resources folder>
#include "appicon.h"
#include "bmpfile.h"
#include "clicksound.h"
#include "glyphart.h"
#include "skinpainter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cstdio>
#include <exception>
#include <stdexcept>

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
        Write(out, "skin.bmp", genassets::BmpFile(skin, 24));
        for (const auto& glyph : genassets::Glyphs())
            Write(out, glyph.path, genassets::BmpFile(glyph.image, glyph.bitsPerPixel));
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
