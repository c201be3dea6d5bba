#include "shell/formfont.h"

#include <QFontDatabase>
#include <QStringList>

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
    font.setPixelSize(21);
    // Whole-pixel advances: 32 binary digits then take 352 px instead of 367 and fit their field.
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

} // namespace orlet
