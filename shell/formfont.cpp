#include "shell/formfont.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

#include <algorithm>

namespace orlet {

namespace {

const QString Tahoma = QStringLiteral("Tahoma");
// Debian's fonts-wine installs it outside fontconfig's search path.
const QString WineTahoma = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");

QString FormFamily()
{
    if (QFontDatabase::families().contains(Tahoma, Qt::CaseInsensitive))
        return Tahoma;
    const int id = QFontDatabase::addApplicationFont(WineTahoma);
    if (id >= 0) {
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            return families.front();
    }
    return {};
}

} // namespace

QFont FormFont()
{
    static const QString family = FormFamily();
    QFont font;
    if (family.isEmpty()) {
        font.setFamily(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
        font.setStyleHint(QFont::SansSerif);
    } else {
        font.setFamily(family);
    }
    font.setPixelSize(FormPixelSize);
    // Whole-pixel advances: 32 binary digits then take 352 px instead of 367 and fit their field.
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// Within this many pixels of its room a text is measured whole, kerning and all.
constexpr int NearRoom = 8;

int FittingPixelSize(QFont font, int maxPixelSize, const std::vector<TextInRoom>& texts)
{
    constexpr int Smallest = 6;
    int size = maxPixelSize;
    for (; size > Smallest; --size) {
        font.setPixelSize(size);
        const QFontMetrics metrics(font);
        const bool fits = std::all_of(texts.begin(), texts.end(), [&metrics](const TextInRoom& t) {
            // Shaping a text costs far more than adding up cached advances, and start-up pays for
            // every candidate: shape only those whose advances come near the room.
            int advances = 0;
            for (const QChar c : t.text)
                advances += metrics.horizontalAdvance(c);
            return advances + NearRoom < t.room
                || std::max(advances, metrics.horizontalAdvance(t.text)) <= t.room;
        });
        if (fits)
            break;
    }
    return size;
}

} // namespace orlet
