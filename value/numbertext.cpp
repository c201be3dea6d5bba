/*
 * Filters a text byte by byte through a state machine, storing only what decides how the number
 * reads. The append loop feeds take, which stores a byte and moves on through keep, drops a
 * redundant space or zero by leaving the state alone, or ends the text. The state, the stored text
 * and the counters live in the object, so the input may be split between calls at any byte.
 */
#include "value/numbertext.h"

namespace orlet {
namespace {

// ParseInteger reads at most this many significant digits: ten decimal digits reach past
// 2147483648, eight hexadecimal ones fill 32 bits.
constexpr std::size_t DecimalDigits = 10;
constexpr std::size_t HexDigits = 8;

constexpr unsigned char Mark[] = {0xEF, 0xBB, 0xBF};

bool IsDecimal(unsigned char c) { return c >= '0' && c <= '9'; }

bool IsHex(unsigned char c) { return IsDecimal(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

} // namespace

// Latin-1 has no byte order mark, so there a leading 0xEF rules the number out at once.
NumberText::NumberText(Encoding encoding)
    : FState(encoding == Encoding::Utf8 ? State::Mark : State::Spaces)
{
}

bool NumberText::append(std::string_view bytes)
{
    for (const char c : bytes) {
        if (FState == State::Decided)
            break;
        take(static_cast<unsigned char>(c));
    }
    return FState != State::Decided;
}

void NumberText::keep(unsigned char byte, State next)
{
    FText.push_back(static_cast<char>(byte));
    FState = next;
}

// The byte stays, so that the text still reads as no number, and the rest is not wanted.
void NumberText::decide(unsigned char byte)
{
    FText.push_back(static_cast<char>(byte));
    FState = State::Decided;
}

void NumberText::take(unsigned char c)
{
    // Tested ahead of every state and not stored, so "12" before a NUL stays a readable number.
    if (c == 0) {
        FState = State::Decided;
        return;
    }
    switch (FState) {
    case State::Mark:
        if (c != Mark[0]) {
            FState = State::Spaces;
            // This byte already belongs to the text, so it is handled again under the new state.
            take(c);
            return;
        }
        FMarkBytes = 1;
        keep(c, State::MarkRest);
        return;
    case State::MarkRest:
        if (c != Mark[FMarkBytes]) {
            decide(c);
            return;
        }
        // The mark's bytes remain in the stored text, and leading spaces are collapsed after it as
        // well.
        keep(c, ++FMarkBytes == sizeof Mark ? State::Spaces : State::MarkRest);
        return;
    case State::Spaces:
        if (c == ' ') {
            if (FText.empty() || FText.back() != ' ')
                keep(c, State::Spaces);
        } else if (c == '-' || c == '+') {
            // Skips LeadZero, because no "0x" prefix may follow a sign: "-0x1" is decided at the
            // 'x'.
            keep(c, State::Zeros);
        } else if (c == '$' || c == 'x' || c == 'X') {
            keep(c, State::HexStart);
        } else if (c == '0') {
            keep(c, State::LeadZero);
        } else if (IsDecimal(c)) {
            FSignificant = 1;
            keep(c, State::Decimal);
        } else {
            decide(c);
        }
        return;
    case State::LeadZero:
        if (c == 'x' || c == 'X') {
            keep(c, State::HexStart);
        } else if (c == '0') {
            // The second zero is stored so that "00x1" does not shrink to "0x1", which would read
            // as 1.
            keep(c, State::Zeros);
        } else if (IsDecimal(c)) {
            FSignificant = 1;
            keep(c, State::Decimal);
        } else {
            decide(c);
        }
        return;
    case State::Zeros:
        if (c == '0') {
            // After a sign the first zero is kept; after "0" the second one.
            if (FText.back() != '0')
                keep(c, State::Zeros);
        } else if (IsDecimal(c)) {
            FSignificant = 1;
            keep(c, State::Decimal);
        } else {
            decide(c);
        }
        return;
    case State::Decimal:
        if (IsDecimal(c) && FSignificant < DecimalDigits) {
            ++FSignificant;
            keep(c, State::Decimal);
        } else {
            // An eleventh significant digit lands here and is stored, which puts the number past
            // every limit of ParseInteger.
            decide(c);
        }
        return;
    case State::HexStart:
    case State::HexZeros:
        if (c == '0') {
            // Only the first zero is stored: "$0005" becomes "$05".
            if (FState == State::HexStart)
                keep(c, State::HexZeros);
        } else if (IsHex(c)) {
            FSignificant = 1;
            keep(c, State::Hex);
        } else {
            decide(c);
        }
        return;
    case State::Hex:
        if (IsHex(c) && FSignificant < HexDigits) {
            ++FSignificant;
            keep(c, State::Hex);
        } else {
            // A ninth significant digit is stored too, so that ParseInteger rejects the text
            // instead of reading the first eight.
            decide(c);
        }
        return;
    case State::Decided:
        return;
    }
}

} // namespace orlet
