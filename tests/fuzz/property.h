// A property that every input must keep. A violation prints the input and aborts, which
// libFuzzer saves as a crash artifact and the corpus replay reports as a failed test.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

inline std::string Escaped(std::string_view text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out + "\"";
}

[[noreturn]] inline void Violated(const char* what, std::string_view input, const std::string& detail)
{
    std::fprintf(stderr, "property violated: %s\n  input: %s\n  %s\n", what, Escaped(input).c_str(),
                 detail.c_str());
    std::abort();
}

inline std::string Hex(std::int32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(v));
    return buf;
}

// Compares two 32-bit results and names both in hexadecimal on a mismatch.
inline void Same(const char* what, std::string_view input, std::int32_t got, std::int32_t want)
{
    if (got != want)
        Violated(what, input, "got " + Hex(got) + ", expected " + Hex(want));
}

inline void SameText(const char* what, std::string_view input, const std::string& got,
                     const std::string& want)
{
    if (got != want)
        Violated(what, input, "got " + Escaped(got) + ", expected " + Escaped(want));
}

inline void Holds(const char* what, std::string_view input, bool condition, const std::string& detail = {})
{
    if (!condition)
        Violated(what, input, detail);
}

} // namespace fuzz
