// ParseInteger, ParseHexText and TrimText against the reference, and the canonical
// texts of every value they give read back to that value.
#include "value/forms.h"

#include "property.h"
#include "reference.h"

using namespace fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string trimmed = orlet::TrimText(text);
    SameText("TrimText agrees with the reference", text, trimmed, ref::Trim(text));

    // A default that no short text spells tells a rejection from a parsed value.
    constexpr std::int32_t Sentinel = 0x5EC7E1E5;
    const std::int32_t parsed = orlet::ParseInteger(text, 0);
    Same("ParseInteger agrees with the reference", text, parsed, ref::Integer(text, 0));
    Same("ParseInteger agrees with the reference (other default)", text, orlet::ParseInteger(text, Sentinel),
         ref::Integer(text, Sentinel));
    Same("signed text of a parsed value reads back", text,
         orlet::ParseInteger(orlet::FormatSigned(parsed), 0), parsed);

    const std::int32_t hex = orlet::ParseHexText(text);
    Same("ParseHexText agrees with the reference", text, hex, ref::HexText(text));
    Same("hexadecimal text of a parsed value reads back", text, orlet::ParseHexText(orlet::FormatHex(hex, 8)),
         hex);
    Same("ParseHexText ignores the blanks that TrimText drops", text, orlet::ParseHexText(trimmed), hex);
    return 0;
}
