#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace orlet {

// Keeps, out of a clipboard text of any length, only what ParseInteger (value/integer.h) needs to
// read it: the text ends at its first NUL; a run of leading spaces is kept as one space and a run
// of leading zeros as one zero ("00" where a lone "0" could still start a "0x" prefix); and as
// soon as a byte rules every number out (a byte ParseInteger never accepts there, or more
// significant digits than it reads) the text is decided and nothing after it is wanted. So
// ParseInteger reads text() exactly as it reads the whole, and text() never grows past a few
// bytes. The bytes are UTF-8 or Latin-1: any byte above 0x7F is part of a character no number
// has, save a UTF-8 byte order mark at the very start, which the decoder drops.
class NumberText {
public:
    enum class Encoding { Utf8, Latin1 };

    explicit NumberText(Encoding encoding);

    // Takes the next bytes of the text; false once the text is decided and more would be ignored.
    bool append(std::string_view bytes);
    bool decided() const { return FState == State::Decided; }
    const std::string& text() const { return FText; }

private:
    enum class State {
        Mark,     // at the start, where a UTF-8 byte order mark may begin
        MarkRest, // inside that mark
        Spaces,   // only spaces so far
        LeadZero, // a lone "0": a decimal zero or the start of "0x"
        Zeros,    // leading zeros of a decimal number, kept as "00" or after a sign as "0"
        Decimal,  // significant decimal digits
        HexStart, // just after "$", "x", "X" or "0x"
        HexZeros, // leading zeros of hexadecimal digits, kept as one
        Hex,      // significant hexadecimal digits
        Decided,  // a NUL ended the text, or no number can follow
    };

    void take(unsigned char byte);
    void keep(unsigned char byte, State next);
    void decide(unsigned char byte);

    State FState;
    std::string FText;
    std::size_t FSignificant = 0;
    std::size_t FMarkBytes = 0;
};

} // namespace orlet
