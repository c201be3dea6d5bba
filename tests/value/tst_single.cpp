// The floating-point text form: the digits and layout FormatSingle writes, the syntax
// and rounding ParseSingle accepts, and ParseSingle against a plain from_chars model.
#include "value/forms.h"

#include "bytes.h"

#include <QtTest>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

using namespace orlet;

namespace {

// What the rules say for a well-formed decimal text with "." : the number correctly
// rounded to double, then to single; failing from 2^128 - 2^103 on.
std::optional<std::int32_t> Model(const std::string& text)
{
    const bool negative = text[0] == '-';
    double value = 0;
    const char* first = text.data() + (negative ? 1 : 0);
    const auto result = std::from_chars(first, text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    if (value >= 0x1.ffffffp127)
        return std::nullopt;
    const float single = static_cast<float>(negative ? -value : value);
    return std::bit_cast<std::int32_t>(single);
}

} // namespace

class TestValueSingle : public QObject {
    Q_OBJECT

private slots:
    // Digits (18 correct ones, then half up on the 16th), layout and special values.
    void format_data();
    void format();
    // Syntax, rounding through double, limits.
    void parse_data();
    void parse();
    // Digit strings far longer than any typed text must still give the exact answer.
    void parseLongDigits_data();
    void parseLongDigits();
    // Random and near-midpoint decimals, including the ones the fast paths decide.
    void parseMatchesModel();
};

void TestValueSingle::format_data()
{
    QTest::addColumn<quint32>("bits");
    QTest::addColumn<char>("separator");
    QTest::addColumn<QByteArray>("text");

    const auto row = [](quint32 bits, const char* text, char separator = '.') {
        QTest::addRow("%s %c", Hex(bits).constData(), separator) << bits << separator << QByteArray(text);
    };
    // specials: no sign on NaN or on negative zero
    row(0x00000000u, "0");
    row(0x80000000u, "0");
    row(0x7F800000u, "INF");
    row(0xFF800000u, "-INF");
    row(0x7FC00000u, "NAN");
    row(0xFFC00000u, "NAN");
    row(0x7F800001u, "NAN");
    row(0xFFFFFFFFu, "NAN");
    // fixed notation
    row(0x3F800000u, "1");
    row(0xBF800000u, "-1");
    row(0x3F000000u, "0.5");
    row(0x3DCCCCCDu, "0.100000001490116");
    row(0x3F7FFFFFu, "0.999999940395355");
    row(0x40490FDBu, "3.14159274101257");
    row(0x4B189680u, "10000000");
    row(0x501502F9u, "10000000000");
    row(0x58635FA9u, "999999986991104");
    row(0x38D1B718u, "0.000100000004749745");
    // scientific: no "+", no leading zeros in the exponent
    row(0x58635FAAu, "1.00000005409997E15");
    row(0x38D1B717u, "9.99999974737875E-5");
    row(0x35800000u, "9.5367431640625E-7");
    row(0x7F7FFFFFu, "3.40282346638529E38");
    row(0xFF7FFFFFu, "-3.40282346638529E38");
    row(0x00800000u, "1.17549435082229E-38");
    row(0x007FFFFFu, "1.17549421069244E-38");
    row(0x00000001u, "1.40129846432482E-45");
    row(0x80000001u, "-1.40129846432482E-45");
    // the 16th digit alone decides: 2048.000244140625 rounds up although half-even would not
    row(0x45000001u, "2048.00024414063");
    // 18 digits first, then 15: ...9134999... becomes ...9135 and then ...914
    row(0x25EC21ABu, "4.09622883360914E-16");
    // 2^-27 = 7.450580596923828125E-9: the 18-digit tie goes to the even 2
    row(0x32000000u, "7.45058059692383E-9");
    // the separator
    row(0x3FC00000u, "1,5", ',');
    row(0x38D1B718u, "0,000100000004749745", ',');
    row(0x38D1B717u, "9,99999974737875E-5", ',');
    row(0x4B189680u, "10000000", ',');
}

void TestValueSingle::format()
{
    QFETCH(quint32, bits);
    QFETCH(char, separator);
    QFETCH(QByteArray, text);
    QCOMPARE(FormatSingle(static_cast<std::int32_t>(bits), separator), Bytes(text));

    // The buffer form: the same text in a buffer of just its length, and nothing written
    // into one a character short, or past the end of either.
    const auto length = static_cast<std::size_t>(text.size());
    QVERIFY(length <= MaxSingleTextLength);
    for (const std::size_t room : {length, length - 1}) {
        char buffer[MaxSingleTextLength + 8];
        std::memset(buffer, '#', sizeof buffer);
        const auto [end, error]
            = FormatSingle(buffer, buffer + room, static_cast<std::int32_t>(bits), separator);
        if (room == length) {
            QCOMPARE(error, std::errc {});
            QCOMPARE(QByteArray(buffer, static_cast<int>(end - buffer)), text);
        } else {
            QCOMPARE(error, std::errc::value_too_large);
            // As numbers: QCOMPARE reads two char* as strings.
            QCOMPARE(end - buffer, static_cast<std::ptrdiff_t>(room));
            QCOMPARE(QByteArray(buffer, static_cast<int>(room)), QByteArray(static_cast<int>(room), '#'));
        }
        QCOMPARE(QByteArray(buffer + room, static_cast<int>(sizeof buffer - room)),
                 QByteArray(static_cast<int>(sizeof buffer - room), '#'));
    }
}

void TestValueSingle::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<char>("separator");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint32>("bits");

    const auto ok = [](const char* name, const QByteArray& text, quint32 bits, char separator = '.') {
        QTest::addRow("%s %c", name, separator) << text << separator << true << bits;
    };
    const auto fails = [](const char* name, const QByteArray& text, char separator = '.') {
        QTest::addRow("%s %c", name, separator) << text << separator << false << 0u;
    };
    // syntax
    ok("1", "1", 0x3F800000u);
    ok("-0", "-0", 0x80000000u);
    ok("0.1", "0.1", 0x3DCCCCCDu);
    ok(".5", ".5", 0x3F000000u);
    ok("5.", "5.", 0x40A00000u);
    ok(".", ".", 0x00000000u);
    ok("-.", "-.", 0x80000000u);
    ok("-.e7", "-.e7", 0x80000000u);
    ok("+7", "+7", 0x40E00000u);
    ok("2E+3", "2E+3", 0x44FA0000u);
    ok("1e", "1e", 0x3F800000u);
    ok("1E+", "1E+", 0x3F800000u);
    ok("1E-", "1E-", 0x3F800000u);
    ok("1e00000000000000000001", "1e00000000000000000001", 0x41200000u);
    ok(" 2.5 ", " 2.5 ", 0x40200000u);
    ok("000000000000000000000000001", "000000000000000000000000001", 0x3F800000u);
    fails("empty", "");
    fails("blank", " ");
    fails("-", "-");
    fails("+", "+");
    fails("e5", "e5");
    fails("abc", "abc");
    fails("1,5", "1,5");
    fails("1 000", "1 000");
    fails("1..5", "1..5");
    fails("--1", "--1");
    fails("+-1", "+-1");
    fails("1e+-5", "1e+-5");
    fails("1e5.", "1e5.");
    fails("0x10", "0x10");
    fails("NAN", "NAN");
    fails("INF", "INF");
    fails("-INF", "-INF");
    fails("\\t2.5 (only code 32 is skipped)", "\t2.5");
    fails("2.5\\t", "2.5\t");
    fails("2.5\\0", QByteArray("2.5\0", 4));
    // rounding: to double first, then to single
    ok("16777217 (tie, to even)", "16777217", 0x4B800000u);
    ok("16777219 (tie, to even)", "16777219", 0x4B800002u);
    ok("7.038531e-26 (two roundings)", "7.038531e-26", 0x15AE43FEu);
    ok("1.40129846432482E-45", "1.40129846432482E-45", 0x00000001u);
    ok("1e-45", "1e-45", 0x00000001u);
    ok("1e-46", "1e-46", 0x00000000u);
    ok("-1e-46 (keeps the sign)", "-1e-46", 0x80000000u);
    ok("1.1754942e-38 (largest subnormal)", "1.1754942e-38", 0x007FFFFFu);
    ok("1.1754943e-38 (up to the smallest normal)", "1.1754943e-38", 0x00800000u);
    // limits
    ok("3.4028235e38", "3.4028235e38", 0x7F7FFFFFu);
    ok("3.40282356e38", "3.40282356e38", 0x7F7FFFFFu);
    ok("3.4028235677973362e38", "3.4028235677973362e38", 0x7F7FFFFFu);
    ok("-3.40282356e38", "-3.40282356e38", 0xFF7FFFFFu);
    fails("3.4028235677973366e38", "3.4028235677973366e38");
    fails("3.4028236e38", "3.4028236e38");
    fails("-3.4028236e38", "-3.4028236e38");
    fails("1e39", "1e39");
    fails("1e308", "1e308");
    fails("1e309", "1e309");
    fails("1e4999", "1e4999");
    ok("1e-4999", "1e-4999", 0x00000000u);
    ok("-1e-4999", "-1e-4999", 0x80000000u);
    ok("1e-400", "1e-400", 0x00000000u);
    ok("0e4999", "0e4999", 0x00000000u);
    fails("1e-5000 (a fourth digit left unread)", "1e-5000");
    fails("0e5000", "0e5000");
    fails("0e05000", "0e05000");
    ok("0e0499", "0e0499", 0x00000000u);
    fails("1e0499", "1e0499");
    // another separator
    ok("1,5", "1,5", 0x3FC00000u, ',');
    ok(",5", ",5", 0x3F000000u, ',');
    ok("-,", "-,", 0x80000000u, ',');
    ok("1,5e1", "1,5e1", 0x41700000u, ',');
    ok("0,000100000004749745", "0,000100000004749745", 0x38D1B718u, ',');
    fails("1.5", "1.5", ',');
    fails("1,5,", "1,5,", ',');
}

void TestValueSingle::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(char, separator);
    QFETCH(bool, valid);
    QFETCH(quint32, bits);
    const std::optional<std::int32_t> read = ParseSingle(Bytes(text), separator);
    QCOMPARE(read.has_value(), valid);
    if (valid)
        QCOMPARE(Hex(static_cast<quint32>(*read)), Hex(bits));
}

void TestValueSingle::parseLongDigits_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<char>("separator");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint32>("bits");

    const QByteArray zeros(5000, '0');
    QTest::newRow("0.(5000 zeros)1e4999") << "0." + zeros + "1e4999" << '.' << true << 0x3C23D70Au; // 0.01
    QTest::newRow("0,(5000 zeros)1e4999") << "0," + zeros + "1e4999" << ',' << true << 0x3C23D70Au;
    QTest::newRow("1(5000 zeros)e-4999") << "1" + zeros + "e-4999" << '.' << true << 0x41200000u; // 10
    QTest::newRow("0.(400 zeros)1") << "0." + zeros.left(400) + "1" << '.' << true << 0u;
    QTest::newRow("-0.(400 zeros)1") << "-0." + zeros.left(400) + "1" << '.' << true << 0x80000000u;
    QTest::newRow("1(400 zeros)") << "1" + zeros.left(400) << '.' << false << 0u;
    QTest::newRow("1(400 zeros)e-4999") << "1" + zeros.left(400) + "e-4999" << '.' << true << 0u;
    QTest::newRow("0.(100 zeros)1e101") << "0." + zeros.left(100) + "1e101" << '.' << true << 0x3F800000u;
    QTest::newRow("0,(100 zeros)1e101") << "0," + zeros.left(100) + "1e101" << ',' << true << 0x3F800000u;
    // The double keeps 2^24 + 1 whatever tiny tail follows, and the single tie then goes
    // to even: the double rounding, with a long text.
    QTest::newRow("16777217.(300 zeros)1")
        << "16777217." + zeros.left(300) + "1" << '.' << true << 0x4B800000u;
    // 2^24 + 1 + 2^-29 is the midpoint between two doubles: a 1 far down the tail lifts
    // it to the upper double, which is above the single midpoint; without it, it stays.
    const QByteArray doubleMidpoint = "16777217.00000000186264514923095703125";
    QTest::newRow("double midpoint") << doubleMidpoint << '.' << true << 0x4B800000u;
    QTest::newRow("double midpoint (300 zeros)1")
        << doubleMidpoint + zeros.left(300) + "1" << '.' << true << 0x4B800001u;
    // 2^64 and 2^64 * 10^-30: twenty digits whose 64-bit running total wraps to 0 must not
    // read as zero.
    QTest::newRow("18446744073709551616") << QByteArray("18446744073709551616") << '.' << true << 0x5F800000u;
    QTest::newRow("18446744073709551616e-30")
        << QByteArray("18446744073709551616e-30") << '.' << true << 0x2DA24260u;
}

void TestValueSingle::parseLongDigits() { parse(); }

void TestValueSingle::parseMatchesModel()
{
    std::mt19937_64 random(7);
    char buffer[64];
    std::vector<std::string> texts;
    for (int i = 0; i < 200000; ++i) {
        // 1 to 19 digits, the point anywhere, an exponent that keeps them inside the
        // double range but reaches past both ends of the single range
        const int count = 1 + static_cast<int>(random() % 19);
        std::string digits;
        for (int k = 0; k < count; ++k)
            digits += static_cast<char>('0' + random() % 10);
        const std::size_t point = random() % (digits.size() + 1);
        texts.push_back((random() & 1 ? "-" : "") + digits.substr(0, point) + "." + digits.substr(point) + "e"
                        + std::to_string(static_cast<int>(random() % 120) - 75));
    }
    for (int i = 0; i < 100000; ++i) {
        // Midpoints between neighbouring singles (exact as doubles), the doubles just
        // beside them and the singles themselves, written with 15 to 21 digits.
        const std::uint32_t bits = static_cast<std::uint32_t>(random()) & 0x7FFFFFFFu;
        if (bits >= 0x7F800000u)
            continue;
        const float single = std::bit_cast<float>(bits);
        const double midpoint = (static_cast<double>(single) + std::nextafter(single, INFINITY)) / 2;
        const int precision = 14 + static_cast<int>(random() % 7);
        for (const double value : {midpoint, std::nextafter(midpoint, 0.0), std::nextafter(midpoint, 1e300),
                                   static_cast<double>(single)}) {
            std::snprintf(buffer, sizeof buffer, "%.*e", precision, value);
            texts.emplace_back(buffer);
        }
    }
    for (const double edge :
         {0x1p-150, 0x1p-149, 0x1.8p-149, 0x1.fffffep-127, 0x1.ffffffp-127, 0x1.ffffffp127}) {
        for (int precision = 0; precision < 25; ++precision) {
            for (const double value : {edge, std::nextafter(edge, 0.0), std::nextafter(edge, 1e300)}) {
                std::snprintf(buffer, sizeof buffer, "%.*e", precision, value);
                texts.emplace_back(buffer);
            }
        }
    }
    int mismatches = 0;
    for (const std::string& text : texts) {
        const std::optional<std::int32_t> read = ParseSingle(text);
        const std::optional<std::int32_t> expected = Model(text);
        if (read != expected && ++mismatches <= 10)
            qWarning("%s: %s, expected %s", text.c_str(),
                     read ? Hex(static_cast<quint32>(*read)).constData() : "fails",
                     expected ? Hex(static_cast<quint32>(*expected)).constData() : "fails");
    }
    QCOMPARE(mismatches, 0);
}

QTEST_APPLESS_MAIN(TestValueSingle)
#include "tst_single.moc"
