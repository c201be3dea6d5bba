// The integer text forms: what each view shows, how each parse reads typed and pasted
// text, and that every view reads back to the value it shows.
#include "value/forms.h"

#include "bytes.h"

#include <QtTest>

#include <cstdint>

using namespace orlet;

namespace {

// A fallback no valid text in these tables gives, so that "gave the fallback" and
// "read a zero" cannot be confused.
constexpr std::int32_t Fallback = 0x5A5A;

// The tables hold bit patterns as unsigned numbers, and this gives the signed value with the same
// bits: 0xFFFFFFFF becomes -1.
std::int32_t Int(quint32 bits) { return static_cast<std::int32_t>(bits); }

} // namespace

// QtTest runs each test slot once for every row its _data partner adds, and a slot without such a
// partner runs once. The rows are written by hand, so the format and parse functions are first
// held to fixed texts; roundTrips then checks them against each other.
class TestValueInteger : public QObject {
    Q_OBJECT

private slots:
    // Every view of one value as the refresh writes it.
    void views_data();
    void views();
    // Digit counts other than the ones the window uses: hex never truncates, octal keeps
    // the low digits, binary shows bit 31 first.
    void digitCounts_data();
    void digitCounts();
    void nibbleText();
    // Only bytes up to 0x20 are trimmed, bytes from 0x80 up are kept.
    void trimText_data();
    void trimText();
    // Signed field and clipboard: one integer, nothing else, exact range checks.
    void parseInteger_data();
    void parseInteger();
    // Hexadecimal field and nibble edits.
    void parseHexText_data();
    void parseHexText();
    // Unsigned field: a leading number, the rest ignored, no 64-bit wrap.
    void parseUnsigned_data();
    void parseUnsigned();
    // Octal and binary fields: any stray byte gives the fallback; the low 32 bits count.
    void parseOctBin_data();
    void parseOctBin();
    // Every view reads back through its own parse, over a prime-stride sample.
    void roundTrips();
};

void TestValueInteger::views_data()
{
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<QByteArray>("signedText");
    QTest::addColumn<QByteArray>("unsignedText");
    QTest::addColumn<QByteArray>("hint");
    QTest::addColumn<QByteArray>("oct");
    QTest::addColumn<QByteArray>("bin");

    QTest::newRow("00000000") << 0x00000000u << QByteArray("00000000") << QByteArray("0") << QByteArray("0")
                              << QByteArray("0") << QByteArray("00000000000") << QByteArray(32, '0');
    QTest::newRow("FFFFFFFF") << 0xFFFFFFFFu << QByteArray("FFFFFFFF") << QByteArray("-1")
                              << QByteArray("4294967295") << QByteArray("-1") << QByteArray("37777777777")
                              << QByteArray(32, '1');
    // The hint column shows only the low 16 bits as a signed number, so it is 0 here while the
    // signed view is at its minimum. Eleven octal digits hold 33 bits, so for a 32-bit value the
    // first digit is at most 3; bit 31 alone makes it 2.
    QTest::newRow("80000000") << 0x80000000u << QByteArray("80000000") << QByteArray("-2147483648")
                              << QByteArray("2147483648") << QByteArray("0") << QByteArray("20000000000")
                              << QByteArray("1" + QByteArray(31, '0'));
    QTest::newRow("7FFFFFFF") << 0x7FFFFFFFu << QByteArray("7FFFFFFF") << QByteArray("2147483647")
                              << QByteArray("2147483647") << QByteArray("-1") << QByteArray("17777777777")
                              << QByteArray("0" + QByteArray(31, '1'));
    QTest::newRow("0000002A") << 42u << QByteArray("0000002A") << QByteArray("42") << QByteArray("42")
                              << QByteArray("42") << QByteArray("00000000052")
                              << QByteArray(QByteArray(26, '0') + "101010");
    QTest::newRow("00008000") << 0x8000u << QByteArray("00008000") << QByteArray("32768")
                              << QByteArray("32768") << QByteArray("-32768") << QByteArray("00000100000")
                              << QByteArray(QByteArray(16, '0') + "1" + QByteArray(15, '0'));
    QTest::newRow("0001FFFF") << 0x1FFFFu << QByteArray("0001FFFF") << QByteArray("131071")
                              << QByteArray("131071") << QByteArray("-1") << QByteArray("00000377777")
                              << QByteArray(QByteArray(15, '0') + QByteArray(17, '1'));
    // The low 16 bits have bit 15 set, so the hint is 40000 - 65536 = -25536, while both full
    // views still show 40000.
    QTest::newRow("00009C40") << 40000u << QByteArray("00009C40") << QByteArray("40000")
                              << QByteArray("40000") << QByteArray("-25536") << QByteArray("00000116100")
                              << QByteArray("00000000000000001001110001000000");
    QTest::newRow("DEADBEEF") << 0xDEADBEEFu << QByteArray("DEADBEEF") << QByteArray("-559038737")
                              << QByteArray("3735928559") << QByteArray("-16657") << QByteArray("33653337357")
                              << QByteArray("11011110101011011011111011101111");
}

void TestValueInteger::views()
{
    QFETCH(quint32, value);
    QFETCH(QByteArray, hex);
    QFETCH(QByteArray, signedText);
    QFETCH(QByteArray, unsignedText);
    QFETCH(QByteArray, hint);
    QFETCH(QByteArray, oct);
    QFETCH(QByteArray, bin);
    const std::int32_t v = Int(value);
    // The widths 8, 11 and 32 are the digits needed to show all 32 bits in each base. A smaller
    // octal or binary width would lose some of them.
    QCOMPARE(FormatHex(v, 8), Bytes(hex));
    QCOMPARE(FormatSigned(v), Bytes(signedText));
    QCOMPARE(FormatUnsigned(v), Bytes(unsignedText));
    QCOMPARE(FormatSigned16(v), Bytes(hint));
    QCOMPARE(FormatOct(v, 11), Bytes(oct));
    QCOMPARE(FormatBin(v, 32), Bytes(bin));
}

void TestValueInteger::digitCounts_data()
{
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("hex 0, 1") << QByteArray("hex") << 0u << 1 << QByteArray("0");
    QTest::newRow("hex F, 1") << QByteArray("hex") << 0xFu << 1 << QByteArray("F");
    // For hexadecimal the digit count is a minimum: two digits come out although one was asked
    // for.
    QTest::newRow("hex FF, 1") << QByteArray("hex") << 0xFFu << 1 << QByteArray("FF");
    QTest::newRow("hex FFFFFFFF, 1") << QByteArray("hex") << 0xFFFFFFFFu << 1 << QByteArray("FFFFFFFF");
    QTest::newRow("hex 12345, 3") << QByteArray("hex") << 0x12345u << 3 << QByteArray("12345");
    QTest::newRow("hex abcdef lower input, 11")
        << QByteArray("hex") << 0xABCDEFu << 11 << QByteArray("00000ABCDEF");
    QTest::newRow("hex 80000000, 32")
        << QByteArray("hex") << 0x80000000u << 32 << QByteArray(QByteArray(24, '0') + "80000000");
    QTest::newRow("oct FFFFFFFF, 1") << QByteArray("oct") << 0xFFFFFFFFu << 1 << QByteArray("7");
    // The leading zero makes this an octal literal, so the expected text is simply its last three
    // digits.
    QTest::newRow("oct 1234567, 3") << QByteArray("oct") << 01234567u << 3 << QByteArray("567");
    // Bit 31 belongs to the eleventh octal digit, so ten digits show nothing but zeros.
    QTest::newRow("oct 80000000, 10") << QByteArray("oct") << 0x80000000u << 10 << QByteArray("0000000000");
    QTest::newRow("oct FFFFFFFF, 32")
        << QByteArray("oct") << 0xFFFFFFFFu << 32 << QByteArray(QByteArray(21, '0') + "37777777777");
    QTest::newRow("bin 80000000, 1") << QByteArray("bin") << 0x80000000u << 1 << QByteArray("1");
    QTest::newRow("bin 7FFFFFFF, 1") << QByteArray("bin") << 0x7FFFFFFFu << 1 << QByteArray("0");
    // Binary counts its digits from the top, unlike octal. Eight digits show bits 31 to 24, so bit
    // 30 appears and bit 0 is left out.
    QTest::newRow("bin 40000001, 8") << QByteArray("bin") << 0x40000001u << 8 << QByteArray("01000000");
    QTest::newRow("bin 0000002A, 11") << QByteArray("bin") << 42u << 11 << QByteArray("00000000000");
}

void TestValueInteger::digitCounts()
{
    QFETCH(QByteArray, form);
    QFETCH(quint32, value);
    QFETCH(int, digits);
    QFETCH(QByteArray, text);
    // Any form other than "hex" or "oct" ends up in FormatBin, so a misspelt form in a row would
    // test the wrong function.
    const std::string written = form == "hex" ? FormatHex(Int(value), digits)
        : form == "oct"                       ? FormatOct(Int(value), digits)
                                              : FormatBin(Int(value), digits);
    QCOMPARE(written, Bytes(text));
}

void TestValueInteger::nibbleText()
{
    const char digits[] = "0123456789ABCDEF";
    // The text is a space and one upper-case digit, so 10 gives " A". The parentheses around the
    // braced string keep its comma from splitting the macro's arguments.
    for (int nibble = 0; nibble < 16; ++nibble)
        QCOMPARE(NibbleText(nibble), (std::string {' ', digits[nibble]}));
}

void TestValueInteger::trimText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("trimmed");

    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("spaces only") << QByteArray("   ") << QByteArray();
    QTest::newRow(" 1 F ") << QByteArray(" 1 F ") << QByteArray("1 F");
    QTest::newRow("\\t\\r\\n7\\x01\\x1F") << QByteArray("\t\r\n7\x01\x1F") << QByteArray("7");
    // The explicit length of 5 keeps the zero bytes at both ends in the array, which shows that
    // NUL is trimmed like a space.
    QTest::newRow("\\0 7 \\0") << QByteArray("\0 7 \0", 5) << QByteArray("7");
    // The literal is split because a hex escape takes every hex digit that follows, so "\x7F7"
    // would be one oversized escape.
    QTest::newRow("\\x7F7") << QByteArray("\x7F"
                                          "7")
                            << QByteArray("\x7F"
                                          "7");
    // A byte from 0x80 up is negative where char is signed, so a plain comparison with 0x20 would
    // trim it. Here such bytes stand at both ends, and the spaces inside them stay as well.
    QTest::newRow("\\x80 7 \\xFF") << QByteArray("\x80 7 \xFF") << QByteArray("\x80 7 \xFF");
    QTest::newRow("\\xA0 7 \\xA0") << QByteArray("\xA0 7 \xA0") << QByteArray("\xA0 7 \xA0");
}

void TestValueInteger::trimText()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, trimmed);
    QCOMPARE(TrimText(Bytes(text)), Bytes(trimmed));
}

void TestValueInteger::parseInteger_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint32>("value");

    // The text serves as row name and as input. The value passes through 64 bits so that
    // -2147483648 can be written directly, and it is stored as the bit pattern 0x80000000.
    const auto ok = [](const char* text, std::int64_t value) {
        QTest::newRow(text) << QByteArray(text) << true << static_cast<quint32>(value);
    };
    // The stored 0 is only a filler: for an invalid row the test expects Fallback and ignores the
    // value.
    const auto invalid
        = [](const char* name, const QByteArray& text) { QTest::newRow(name) << text << false << 0u; };
    // decimal range, exact at both ends, with and without a sign
    ok("2147483647", 2147483647);
    ok("+2147483647", 2147483647);
    ok("-2147483648", -2147483648LL);
    ok("0", 0);
    ok("-0", 0);
    ok("+5", 5);
    ok("007", 7);
    ok("-0000000000000000000012", -12);
    invalid("2147483648", "2147483648");
    invalid("+2147483648", "+2147483648");
    invalid("-2147483649", "-2147483649");
    // A decimal number must fit the signed range, so this is refused, although the same bits
    // written as 0xFFFFFFFF are accepted below and read as -1.
    invalid("4294967295", "4294967295");
    // This is 2^64 + 1, which would come out as 1 if the digits were gathered in 64 bits without a
    // range check.
    invalid("18446744073709551617", "18446744073709551617");
    invalid("-18446744073709551617", "-18446744073709551617");
    invalid("99999999999999999999999", "99999999999999999999999");
    // hexadecimal prefixes, significant digits, the 32-bit pattern
    ok("$FF", 255);
    ok("x10", 16);
    ok("0x10", 16);
    ok("X1f", 31);
    ok("x1F", 31);
    ok("0X1F", 31);
    // Leading zeros do not count towards the eight hexadecimal digits that fit in 32 bits, so
    // eleven digits are fine here.
    ok("0x000000000FF", 255);
    ok("0xFFFFFFFF", -1);
    ok("$80000000", -2147483648LL);
    ok("$00000000000", 0);
    // Nine significant digits are too many. Keeping only the low 32 bits would wrongly give 1.
    invalid("0x100000001", "0x100000001");
    invalid("$123456789", "$123456789");
    invalid("0x", "0x");
    invalid("$", "$");
    invalid("x", "x");
    // A sign goes with decimal digits only, so a sign before a hexadecimal prefix makes the text
    // invalid.
    invalid("-$10", "-$10");
    invalid("+0x10", "+0x10");
    invalid("0xG", "0xG");
    invalid("$ 1", "$ 1");
    // The prefix is recognised only as a single 0 before the x; a second zero makes this a decimal
    // number with a stray letter.
    invalid("00x1", "00x1");
    // spaces: only leading 0x20 is skipped
    ok(" 42", 42);
    ok("   -7", -7);
    ok("  $A", 10);
    invalid("42 (trailing space)", "42 ");
    invalid("255\\r\\n", "255\r\n");
    invalid("\\t255", "\t255");
    invalid("\\xA0"
            "255",
            "\xA0"
            "255");
    invalid("empty", "");
    invalid("spaces only", "   ");
    invalid("-", "-");
    invalid("+", "+");
    invalid("- 5", "- 5");
    invalid("1 2", "1 2");
    invalid("1.5", "1.5");
    invalid("1e3", "1e3");
    // This byte is the digit 5 (0x35) with bit 7 set. A parse that dropped the high bit would read
    // it as 5.
    invalid("\\xB5 (5 with bit 7)", "\xB5");
}

void TestValueInteger::parseInteger()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(quint32, value);
    QCOMPARE(ParseInteger(Bytes(text), Fallback), valid ? Int(value) : Fallback);
}

// ParseHexText takes no fallback, and a text it refuses reads as 0. The table therefore has no
// valid column, and bad texts simply expect 0.
void TestValueInteger::parseHexText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<quint32>("value");

    QTest::newRow("ff") << QByteArray("ff") << 0xFFu;
    QTest::newRow("FFFFFFFF") << QByteArray("FFFFFFFF") << 0xFFFFFFFFu;
    QTest::newRow("80000000") << QByteArray("80000000") << 0x80000000u;
    // This is the shape NibbleText writes, a space before the digit, so the trimming is what lets
    // a nibble read back.
    QTest::newRow(" A (nibble)") << QByteArray(" A") << 10u;
    QTest::newRow("  1F  ") << QByteArray("  1F  ") << 0x1Fu;
    QTest::newRow("\\t1F\\r\\n") << QByteArray("\t1F\r\n") << 0x1Fu;
    QTest::newRow("000000000FF") << QByteArray("000000000FF") << 0xFFu;
    QTest::newRow("100000000") << QByteArray("100000000") << 0u;
    // Unlike ParseInteger, this parse accepts no prefix and no sign: the text may hold only
    // hexadecimal digits once its ends are trimmed.
    QTest::newRow("0x1F") << QByteArray("0x1F") << 0u;
    QTest::newRow("$1F") << QByteArray("$1F") << 0u;
    QTest::newRow("x1F") << QByteArray("x1F") << 0u;
    QTest::newRow("-1") << QByteArray("-1") << 0u;
    QTest::newRow("+1") << QByteArray("+1") << 0u;
    QTest::newRow("1 F") << QByteArray("1 F") << 0u;
    QTest::newRow("G") << QByteArray("G") << 0u;
    QTest::newRow("empty") << QByteArray() << 0u;
    QTest::newRow("blank") << QByteArray(" ") << 0u;
    QTest::newRow("\\xC1 (A with bit 7)") << QByteArray("\xC1") << 0u;
}

void TestValueInteger::parseHexText()
{
    QFETCH(QByteArray, text);
    QFETCH(quint32, value);
    QCOMPARE(ParseHexText(Bytes(text)), Int(value));
}

void TestValueInteger::parseUnsigned_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<quint32>("value");

    QTest::newRow("4294967295") << QByteArray("4294967295") << 0xFFFFFFFFu;
    QTest::newRow("0000000042") << QByteArray("0000000042") << 42u;
    QTest::newRow("000000000004294967295") << QByteArray("000000000004294967295") << 0xFFFFFFFFu;
    QTest::newRow("4294967296") << QByteArray("4294967296") << 0u;
    // The expected 0 tells a refusal from a wrap: keeping the low 32 bits of 4294967297 would give
    // 1. The 20-digit row below does the same for 64 bits, being 2^64 + 1.
    QTest::newRow("4294967297") << QByteArray("4294967297") << 0u;
    QTest::newRow("9999999999") << QByteArray("9999999999") << 0u;
    QTest::newRow("18446744073709551617") << QByteArray("18446744073709551617") << 0u;
    QTest::newRow("-1") << QByteArray("-1") << 0u;
    QTest::newRow("-0") << QByteArray("-0") << 0u;
    QTest::newRow("- 0") << QByteArray("- 0") << 0u;
    QTest::newRow("+7") << QByteArray("+7") << 7u;
    // White space is skipped after the plus sign as well as before it.
    QTest::newRow("+ 7") << QByteArray("+ 7") << 7u;
    QTest::newRow("\\t\\n\\v\\f\\r 7") << QByteArray("\t\n\v\f\r 7") << 7u;
    QTest::newRow("+\\t7") << QByteArray("+\t7") << 7u;
    QTest::newRow("12abc") << QByteArray("12abc") << 12u;
    QTest::newRow("12.7") << QByteArray("12.7") << 12u;
    // The leading number here is the 0, and reading stops at the x, so this is a successful read
    // of 0 rather than a hexadecimal one.
    QTest::newRow("0x1F") << QByteArray("0x1F") << 0u;
    QTest::newRow("7 8") << QByteArray("7 8") << 7u;
    QTest::newRow("4294967295xyz") << QByteArray("4294967295xyz") << 0xFFFFFFFFu;
    QTest::newRow("empty") << QByteArray() << 0u;
    QTest::newRow("abc") << QByteArray("abc") << 0u;
    QTest::newRow("+") << QByteArray("+") << 0u;
    QTest::newRow("--1") << QByteArray("--1") << 0u;
    QTest::newRow("+-1") << QByteArray("+-1") << 0u;
    QTest::newRow("\\xA0"
                  "7")
        << QByteArray("\xA0"
                      "7")
        << 0u;
    // TrimText would remove this byte, since it is below 0x20, but it is not among the white space
    // ParseUnsigned skips, so no number starts here.
    QTest::newRow("\\x1C"
                  "7")
        << QByteArray("\x1C"
                      "7")
        << 0u;
}

void TestValueInteger::parseUnsigned()
{
    QFETCH(QByteArray, text);
    QFETCH(quint32, value);
    QCOMPARE(ParseUnsigned(Bytes(text)), Int(value));
}

void TestValueInteger::parseOctBin_data()
{
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint32>("value");

    // The form goes into the row name because both bases have rows called "empty", "2" or the
    // like. For an invalid row the value is ignored and Fallback is expected.
    const auto row
        = [](const char* form, const char* name, const QByteArray& text, bool valid, quint32 value) {
              QTest::addRow("%s %s", form, name) << QByteArray(form) << text << valid << value;
          };
    row("oct", "37777777777", "37777777777", true, 0xFFFFFFFFu);
    // Eleven sevens make 33 one bits. The top one falls off, leaving the same 32 ones as the row
    // above.
    row("oct", "77777777777", "77777777777", true, 0xFFFFFFFFu);
    // This is 4 * 8^10 = 2^32, whose low 32 bits are all zero. It is still valid text, so it reads
    // as 0 and not as the fallback.
    row("oct", "40000000000", "40000000000", true, 0u);
    row("oct", "17", "17", true, 15u);
    row("oct", "7777777777777777", "7777777777777777", true, 0xFFFFFFFFu);
    row("oct", "100000000000", "100000000000", true, 0u);
    row("oct", "1234567012345670", "1234567012345670", true, 0xB829CBB8u);
    // An empty text counts as valid and reads as 0, whereas ParseInteger answers an empty text
    // with its fallback.
    row("oct", "empty", "", true, 0u);
    row("oct", "8", "8", false, 0u);
    // One bad digit discards the whole text: neither the 1 before it nor the 2 after it is used.
    row("oct", "182", "182", false, 0u);
    row("oct", "-1", "-1", false, 0u);
    row("oct", " 7", " 7", false, 0u);
    row("oct", "\\xB7 (7 with bit 7)", "\xB7", false, 0u);
    row("bin", "32 ones", QByteArray(32, '1'), true, 0xFFFFFFFFu);
    row("bin", "10", "10", true, 2u);
    row("bin", "1 and 31 zeros", "1" + QByteArray(31, '0'), true, 0x80000000u);
    // With 33 digits the leading 1 is shifted out of the 32 bits, so only zeros are left.
    row("bin", "1 and 32 zeros", "1" + QByteArray(32, '0'), true, 0u);
    row("bin", "empty", "", true, 0u);
    row("bin", "102", "102", false, 0u);
    row("bin", "2", "2", false, 0u);
    row("bin", "1 1", "1 1", false, 0u);
    row("bin", "\\xB1 (1 with bit 7)", "\xB1", false, 0u);
}

void TestValueInteger::parseOctBin()
{
    QFETCH(QByteArray, form);
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(quint32, value);
    const std::int32_t read
        = form == "oct" ? ParseOct(Bytes(text), Fallback) : ParseBin(Bytes(text), Fallback);
    QCOMPARE(read, valid ? Int(value) : Fallback);
}

void TestValueInteger::roundTrips()
{
    // 3000017 steps of a prime stride cover the 32-bit range evenly; the ends and the
    // sign boundary are added by hand.
    std::vector<std::uint32_t> values = {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    // The unsigned sum wraps past 2^32 on its own. All the steps together span 4287024293, less
    // than one full turn, so the loop does not produce a value twice.
    for (std::uint32_t i = 0, v = 0x9E37u; i < 3000017u; ++i, v += 1429u)
        values.push_back(v);
    for (const std::uint32_t bits : values) {
        const std::int32_t v = Int(bits);
        // Each nibble is written and read back by itself, then shifted to its place. For 0x2A,
        // nibble 0 gives 10 and nibble 1 gives 2 << 4 = 32, which add up to 42. The parts share no
        // bits, so the sum has no carries.
        std::uint32_t nibbles = 0;
        for (int k = 0; k < 8; ++k)
            nibbles += static_cast<std::uint32_t>(
                           ParseHexText(NibbleText(static_cast<int>((bits >> (4 * k)) & 15))))
                << (4 * k);
        // With 0 as the fallback, a failed parse still shows up for any value but 0. The 16-bit
        // view holds only the low half, so it is compared with those bits read as signed: 40000
        // must come back as -25536.
        const bool same = ParseHexText(FormatHex(v, 8)) == v && ParseInteger(FormatSigned(v), 0) == v
            && ParseUnsigned(FormatUnsigned(v)) == v && ParseOct(FormatOct(v, 11), 0) == v
            && ParseBin(FormatBin(v, 32), 0) == v && nibbles == bits
            && ParseInteger(FormatSigned16(v), 0) == static_cast<std::int16_t>(bits & 0xFFFF);
        // All views are folded into one flag, so the sample costs one test per value, and the
        // first bad value ends the run with its eight hexadecimal digits in the message.
        if (!same)
            QFAIL(qPrintable(
                QString("value %1 does not read back from every view").arg(bits, 8, 16, QChar('0'))));
    }
}

// This main creates no application object, which is enough because the tests use no event loop.
QTEST_APPLESS_MAIN(TestValueInteger)
#include "tst_integer.moc"
