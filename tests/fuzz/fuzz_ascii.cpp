// ParseAscii against the literal name-by-name replacement, and the string text of its
// result reads back to it, but for the twelve values that spell a two-letter name.
#include "value/forms.h"

#include "property.h"
#include "reference.h"

using namespace fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::int32_t parsed = orlet::ParseAscii(text);
    Same("ParseAscii agrees with the reference", text, parsed, ref::Ascii(text));

    const std::int32_t again = orlet::ParseAscii(orlet::FormatAscii(parsed));
    const std::optional<std::int32_t> name = ref::BracketedTwoLetterName(parsed);
    Same("string text of a parsed value reads back", text, again, name ? *name : parsed);
    return 0;
}
