/*
 * Converts between Qt's UTF-16 strings and single bytes, one byte per character. Both directions
 * share the High table: encoding searches it and decoding indexes it, so an edited entry changes
 * both together.
 */
#include "ui/codepage.h"

#include <array>

namespace orlet {
namespace {

// Characters of bytes 80..9F; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char ToByte(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    // The index gives the byte: U+20AC at index 0 becomes 80, U+0178 at index 31 becomes 9F.
    for (std::size_t i = 0; i < High.size(); ++i)
        if (High[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}

} // namespace

std::string ToCodePage(const QString& text)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // A pair of surrogates is one character outside the code page.
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate())
            ++i;
        // For a pair, c is still the high surrogate, so two units give one "?"; a lone surrogate
        // gives one too.
        bytes.push_back(c.isSurrogate() ? '?' : ToByte(c.unicode()));
    }
    return bytes;
}

QString FromCodePage(std::string_view bytes)
{
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    // The unsigned type matters: as negative chars, bytes from 80 up would miss the table.
    for (unsigned char b : bytes)
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? High[b - 0x80] : char16_t(b));
    return text;
}

} // namespace orlet
