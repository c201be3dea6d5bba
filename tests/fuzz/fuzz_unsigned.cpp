// ParseUnsigned against the reference, and the unsigned text of its result reads back.
#include "value/forms.h"

#include "property.h"
#include "reference.h"

using namespace fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::int32_t parsed = orlet::ParseUnsigned(text);
    Same("ParseUnsigned agrees with the reference", text, parsed, ref::Unsigned(text));
    Same("unsigned text of a parsed value reads back", text,
         orlet::ParseUnsigned(orlet::FormatUnsigned(parsed)), parsed);
    return 0;
}
