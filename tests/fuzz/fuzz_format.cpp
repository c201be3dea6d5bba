// Four bytes, most significant first, as the value: every formatter's text against printf
// or the reference, its length and alphabet, and its reading back through its own parse.
// A fifth byte, when present, picks the digit counts of the hexadecimal and octal forms.
#include "value/forms.h"

#include "property.h"
#include "reference.h"

#include <cstdio>
#include <cstring>

using namespace fuzz;

namespace {

// Formats through C varargs, so each argument's type must match its conversion: the unsigned u for
// %X, %o and %u, the signed v for %i.
std::string Printf(const char* format, auto... args)
{
    // The longest text asked for is 22 octal digits, so nothing is cut here; a longer one would be
    // truncated silently.
    char buf[64];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

// True for an empty text as well, so callers check the length separately.
bool AllIn(const std::string& text, const char* alphabet)
{
    return text.find_first_not_of(alphabet) == std::string::npos;
}

} // namespace

// Text and read-back are checked separately because a mistake shared by a formatter and its parser
// would cancel out in the round trip, but still differs from printf, the reference or the bits of
// u.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::uint32_t u = 0;
    // Missing bytes count as zero at the low end, so even an empty input tests a value: the lone
    // byte 41 gives 0x41000000.
    for (std::size_t i = 0; i < 4; ++i)
        u = (u << 8) | (i < size ? data[i] : 0u);
    const auto v = static_cast<std::int32_t>(u);
    // The ranges, 1 to 12 here and 1 to 14 for octal, reach both below and above the full widths
    // of 8 and 11. A fifth byte of 13 gives 2 hexadecimal and 14 octal digits.
    const int hexDigits = size > 4 ? 1 + data[4] % 12 : 8;
    const int octDigits = size > 4 ? 1 + data[4] % 14 : 11;

    const std::string hex = orlet::FormatHex(v, 8);
    SameText("FormatHex is eight upper-case digits", input, hex, Printf("%08X", u));
    Same("hexadecimal text reads back", input, orlet::ParseHexText(hex), v);
    // The count is a minimum width: 0x1234 stays "1234" at 2 digits and becomes "001234" at 6.
    SameText("FormatHex fills to its digit count, never cuts", input, orlet::FormatHex(v, hexDigits),
             Printf("%0*X", hexDigits, u));
    // k = 0 is the lowest nibble: 0xA5 gives " 5", then " A". The read-back also needs the parser
    // to accept the leading space.
    for (int k = 0; k < 8; ++k) {
        const int nibble = static_cast<int>((u >> (4 * k)) & 15);
        const std::string text = orlet::NibbleText(nibble);
        SameText("NibbleText is a space and one upper-case digit", input, text, Printf(" %X", nibble));
        Same("nibble text reads back", input, orlet::ParseHexText(text), nibble);
    }

    const std::string sig = orlet::FormatSigned(v);
    SameText("FormatSigned is %i", input, sig, Printf("%i", v));
    Same("signed text reads back", input, orlet::ParseInteger(sig, 0x5EC7E1E5), v);
    const std::string uns = orlet::FormatUnsigned(v);
    SameText("FormatUnsigned is %u", input, uns, Printf("%u", u));
    Same("unsigned text reads back", input, orlet::ParseUnsigned(uns), v);
    // The upper half must not matter: 0x0001FFFF gives -1.
    SameText("FormatSigned16 is %hd of the low 16 bits", input, orlet::FormatSigned16(v),
             Printf("%hd", static_cast<short>(u & 0xFFFF)));

    const std::string oct = orlet::FormatOct(v, 11);
    SameText("FormatOct is eleven digits", input, oct, Printf("%011o", u));
    // Eleven octal digits could hold 33 bits, so the first carries only bits 31 and 30: 0xFFFFFFFF
    // is 37777777777.
    Holds("the first of eleven octal digits is 0 to 3", input, oct[0] >= '0' && oct[0] <= '3', oct);
    Same("octal text reads back", input, orlet::ParseOct(oct, 0x5EC7E1E5), v);
    // Unlike the hexadecimal form, a short count drops high digits: 0xFFFFFFFF at 3 digits is
    // "777". Padding to 22 keeps the substr start in range for counts up to 14.
    const std::string shortOct = Printf("%022o", u);
    SameText("FormatOct keeps the low digits", input, orlet::FormatOct(v, octDigits),
             shortOct.substr(shortOct.size() - static_cast<std::size_t>(octDigits)));

    const std::string bin = orlet::FormatBin(v, 32);
    Holds("FormatBin is 32 digits of 0 and 1", input, bin.size() == 32 && AllIn(bin, "01"), bin);
    for (int j = 0; j < 32; ++j)
        Holds("FormatBin shows bit 31 first", input,
              (bin[static_cast<std::size_t>(j)] == '1') == ((u >> (31 - j)) & 1), bin);
    Same("binary text reads back", input, orlet::ParseBin(bin, 0x5EC7E1E5), v);

    for (const char separator : {'.', ','}) {
        const std::string single = orlet::FormatSingle(v, separator);
        SameText("FormatSingle agrees with the reference", input, single, ref::FormatSingle(v, separator));
        Holds("FormatSingle writes 1 to 21 characters", input, !single.empty() && single.size() <= 21,
              single);
        const std::string alphabet = std::string("0123456789-E") + separator;
        Holds("FormatSingle uses its alphabet", input,
              single == "NAN" || single == "INF" || single == "-INF" || AllIn(single, alphabet.c_str()),
              single);
        // All eight exponent bits set means infinity or NaN in a single, and those texts have no
        // read-back.
        const bool finite = (u & 0x7F800000u) != 0x7F800000u;
        if (finite) {
            const auto back = orlet::ParseSingle(single, separator);
            Holds("FormatSingle of a finite value is accepted", input, back.has_value(), single);
            // Negative zero comes back as plain zero; every other finite value must return bit for
            // bit.
            Same("FormatSingle of a finite value reads back", input, *back, u == 0x80000000u ? 0 : v);
        } else {
            Holds("NAN and INF are not read", input, !orlet::ParseSingle(single, separator).has_value(),
                  single);
        }
    }

    const std::string ascii = orlet::FormatAscii(v);
    SameText("FormatAscii agrees with the reference", input, ascii, ref::FormatAscii(v));
    Holds("FormatAscii writes 4 to 20 characters", input, ascii.size() >= 4 && ascii.size() <= 20,
          Escaped(ascii));
    Holds("FormatAscii writes no code 0", input, ascii.find('\0') == std::string::npos, Escaped(ascii));
    // A value whose text spells a bracketed two-letter name is read as that name, so the name's
    // value is expected instead of v.
    const std::optional<std::int32_t> name = ref::BracketedTwoLetterName(v);
    Same("string text reads back", input, orlet::ParseAscii(ascii), name ? *name : v);
    return 0;
}
