// ParseSingle with "." and "," as the separator: agrees with the reference (exact decimal
// rounded to double, then to single), never gives NaN, and every accepted text gives the
// same bits again through FormatSingle (negative zero coming back as zero).
#include "value/forms.h"

#include "property.h"
#include "reference.h"

using namespace fuzz;

namespace {

bool IsNan(std::int32_t bits) { return (static_cast<std::uint32_t>(bits) & 0x7FFFFFFFu) > 0x7F800000u; }

void Check(std::string_view text, char separator)
{
    const std::optional<std::int32_t> parsed = orlet::ParseSingle(text, separator);
    const std::optional<std::int32_t> want = ref::Single(text, separator);
    if (parsed.has_value() != want.has_value())
        Violated("ParseSingle accepts what the reference accepts", text,
                 std::string("separator '") + separator
                     + "': " + (parsed ? "accepted " + Hex(*parsed) : "rejected") + ", reference "
                     + (want ? "accepted " + Hex(*want) : "rejected"));
    if (!parsed)
        return;
    Same("ParseSingle agrees with the reference", text, *parsed, *want);
    Holds("ParseSingle never gives NaN", text, !IsNan(*parsed), Hex(*parsed));

    const std::string shown = orlet::FormatSingle(*parsed, separator);
    const std::optional<std::int32_t> back = orlet::ParseSingle(shown, separator);
    const std::int32_t expected = *parsed == static_cast<std::int32_t>(0x80000000u) ? 0 : *parsed;
    Holds("FormatSingle of a parsed value is accepted", text, back.has_value(), Escaped(shown));
    Same("FormatSingle of a parsed value reads back", text, *back, expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Check(text, '.');
    Check(text, ',');

    // With the two separators swapped in the text, each separator reads the other's text alike.
    std::string swapped(text);
    for (char& c : swapped)
        c = c == '.' ? ',' : c == ',' ? '.' : c;
    const auto a = orlet::ParseSingle(text, '.');
    const auto b = orlet::ParseSingle(swapped, ',');
    Holds("a comma reads like a point with the separators swapped", text, a == b, Escaped(swapped));
    return 0;
}
