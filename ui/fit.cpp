// The fields' font size: each field keeps the layout's own size unless some text the refresh can
// write there would not show whole in the font family the machine gives us; then it takes the
// largest size below at which every such text does.
#include "shell/edit.h"
#include "shell/formfont.h"
#include "shell/spinedit.h"
#include "ui/codepage.h"
#include "ui/frmorlet.h"
#include "value/forms.h"

#include <QFontMetrics>

#include <algorithm>
#include <vector>

namespace orlet {
namespace {

const QString Digits = QStringLiteral("0123456789");
const QString HexDigits = QStringLiteral("0123456789ABCDEF");

// Each character of the set repeated to the field's full length: the widest of these is at least
// as wide as any text of that length over the set.
std::vector<QString> Repeats(QStringView set, int length, const QString& prefix = {})
{
    std::vector<QString> texts;
    for (const QChar c : set)
        texts.push_back(prefix + QString(length, c));
    return texts;
}

// The longest float texts: 15 significant digits with a two-digit negative exponent, or with three
// zeros after the separator; both 21 characters with the sign.
std::vector<QString> FloatTexts(QChar separator)
{
    std::vector<QString> texts;
    for (const QChar d : Digits) {
        texts.push_back(
            QStringLiteral("-%1%2%3E-%4").arg(d).arg(separator).arg(QString(14, d), QString(2, d)));
        texts.push_back(QStringLiteral("-0") + separator + QStringLiteral("000") + QString(15, d));
    }
    return texts;
}

// Four times each byte's own form: no four bytes are wider than four of the widest. A single
// character is narrower than a bracketed name in any font made for text, and measuring every
// character's glyph would cost start-up several milliseconds: the names alone serve unless the
// font's widest glyph comes near them.
std::vector<QString> StringTexts(const QFont& font)
{
    std::vector<QString> names;
    std::vector<QString> characters;
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        QString text = FromCodePage(FormatAscii(static_cast<std::int32_t>(byte * 0x01010101u)));
        (text.size() > 4 ? names : characters).push_back(std::move(text));
    }
    const QFontMetrics metrics(font);
    int widestName = 0;
    for (const QString& name : names)
        widestName = std::max(widestName, metrics.horizontalAdvance(name));
    if (4 * metrics.maxWidth() >= widestName * 3 / 4)
        names.insert(names.end(), characters.begin(), characters.end());
    return names;
}

void Fit(Edit* field, const QFont& formFont, const std::vector<QString>& texts)
{
    std::vector<TextInRoom> needs;
    const int room = field->textRoom();
    for (const QString& text : texts)
        needs.push_back({text, room});
    const int size = FittingPixelSize(formFont, FormPixelSize, needs);
    // Only the size is set here, so the field goes on taking the family from the form.
    QFont own;
    if (size != formFont.pixelSize())
        own.setPixelSize(size);
    field->setFont(own);
}

} // namespace

void TfrmOrlet::FitFontToFields()
{
    const QFont formFont = font();
    const std::vector<QString> nibbleTexts = Repeats(HexDigits, 1, QStringLiteral(" "));
    for (Edit* nibble : nibbleEdits)
        Fit(nibble, formFont, nibbleTexts);
    Fit(edtHex, formFont, Repeats(HexDigits, 8));
    Fit(edtDecSigned, formFont, Repeats(Digits, 10, QStringLiteral("-")));
    Fit(edtDecUnsigned, formFont, Repeats(Digits, 10));
    Fit(edtOct, formFont, Repeats(QStringView(Digits).left(8), 11));
    Fit(edtBin, formFont, Repeats(QStringView(Digits).left(2), 32));
    Fit(edtFloat, formFont, FloatTexts(FromCodePage(std::string(1, FDecimalSeparator)).front()));
    Fit(edtString, formFont, StringTexts(formFont));
}

} // namespace orlet
