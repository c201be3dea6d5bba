// ParseOct and ParseBin against the reference, with two fallbacks, and the eleven octal
// and 32 binary digits of their results read back.
#include "value/forms.h"

#include "property.h"
#include "reference.h"

using namespace fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // A second fallback beside 0: with 0 alone, a rejected text and a text of zeros would give the
    // same result.
    constexpr std::int32_t Sentinel = 0x5EC7E1E5;

    const std::int32_t oct = orlet::ParseOct(text, 0);
    Same("ParseOct agrees with the reference", text, oct, ref::Oct(text, 0));
    Same("ParseOct agrees with the reference (other fallback)", text, orlet::ParseOct(text, Sentinel),
         ref::Oct(text, Sentinel));
    // Eleven octal digits carry 33 bits, so a negative value keeps its top bits; ten would carry
    // only 30.
    Same("octal text of a parsed value reads back", text,
         orlet::ParseOct(orlet::FormatOct(oct, 11), Sentinel), oct);

    const std::int32_t bin = orlet::ParseBin(text, 0);
    Same("ParseBin agrees with the reference", text, bin, ref::Bin(text, 0));
    Same("ParseBin agrees with the reference (other fallback)", text, orlet::ParseBin(text, Sentinel),
         ref::Bin(text, Sentinel));
    // A negative value needs all 32 digits, and Sentinel shows up a rejection that a fallback of 0
    // would hide whenever bin is 0.
    Same("binary text of a parsed value reads back", text,
         orlet::ParseBin(orlet::FormatBin(bin, 32), Sentinel), bin);
    return 0;
}
