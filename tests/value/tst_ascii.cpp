// The ASCII string form: the name table, the texts FormatAscii writes, how ParseAscii
// replaces names and keeps the last four characters, and the round trip.
#include "value/forms.h"

#include "bytes.h"

#include <QtTest>

#include <atomic>
#include <random>
#include <thread>

using namespace orlet;

namespace {

// The rule as written: each name from code 1 to 31, then NUL, replaced everywhere left
// to right; then the last four characters, the last one as byte 0.
std::int32_t LiteralParse(std::string text)
{
    // Steps 1 to 31 are the codes themselves and step 32 gives 32 % 32 = 0, which puts NUL last. A
    // replacement writes one control character, which is part of no name, so it cannot complete
    // another name: "[NU[NUL]L]" becomes "[NU", a zero byte and "L]", and stays that way.
    for (int step = 1; step <= 32; ++step) {
        const int code = step % 32;
        const std::string name = "[" + std::string(ControlNames[static_cast<std::size_t>(code)]) + "]";
        // The search resumes one past the match because the whole name has shrunk to the single
        // character at that position.
        for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
            text.replace(at, name.size(), 1, static_cast<char>(code));
    }
    // The cut must follow the replacements, since a replaced name counts as one character.
    // "[NUL]A" is six characters before them and two after, so nothing is cut.
    if (text.size() > 4)
        text = text.substr(text.size() - 4);
    std::uint32_t value = 0;
    // Earlier characters end up in higher bytes, and a short text leaves the top bytes zero: "AB"
    // goes from 0x41 to 0x4142. Going through unsigned char keeps a byte such as 0xE9 from being
    // sign-extended over the bytes already gathered.
    for (const char c : text)
        value = (value << 8) | static_cast<unsigned char>(c);
    return static_cast<std::int32_t>(value);
}

// The values whose text is "[", a two-letter name, "]": they read back as that code.
std::vector<std::pair<std::uint32_t, std::uint32_t>> TwoLetterNameValues()
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> values;
    for (std::uint32_t code = 0; code < 32; ++code) {
        const std::string_view name = ControlNames[code];
        // Two letters and two brackets fill the four bytes of one value exactly, while a
        // three-letter name would need five. For CR, 0x43 and 0x52 go between the brackets to give
        // 0x5B43525D, paired with code 13.
        if (name.size() == 2)
            values.emplace_back(0x5B00005Du
                                    | static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) << 16
                                    | static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 8,
                                code);
    }
    return values;
}

} // namespace

class TestValueAscii : public QObject {
    Q_OBJECT

private slots:
    // LiteralParse and TwoLetterNameValues also read ControlNames, so what they prove rests on the
    // table being right. This test compares it with names spelled out separately.
    void controlNames();
    void format_data();
    void format();
    // Names, case, brackets that enclose no name, the cut to the last four characters.
    void parse_data();
    void parse();
    // One pass over the text gives what replacing name after name gives.
    void parseMatchesLiteralRule();
    // Exactly twelve values do not come back; ORLET_SWEEP=all checks all 2^32.
    void roundTripSweep();
};

void TestValueAscii::controlNames()
{
    const char* const expected[32]
        = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "TAB", "LF",
           "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
           "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    for (std::size_t code = 0; code < 32; ++code)
        QCOMPARE(ControlNames[code], std::string_view(expected[code]));
}

void TestValueAscii::format_data()
{
    // The column types must match both the streamed values and the QFETCH types, which is why each
    // number in the rows carries a u suffix.
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("00000000") << 0x00000000u << QByteArray("[NUL][NUL][NUL][NUL]");
    QTest::newRow("41424344") << 0x41424344u << QByteArray("ABCD");
    QTest::newRow("00000041") << 0x00000041u << QByteArray("[NUL][NUL][NUL]A");
    QTest::newRow("0D0A0900") << 0x0D0A0900u << QByteArray("[CR][LF][TAB][NUL]");
    // Only control codes become names. The byte 0x5B is written as a plain "[", so the text may
    // hold a bracket that opens no name.
    QTest::newRow("1B5B3130") << 0x1B5B3130u << QByteArray("[ESC][10");
    QTest::newRow("11121314") << 0x11121314u << QByteArray("[DC1][DC2][DC3][DC4]");
    QTest::newRow("1F1E1D1C") << 0x1F1E1D1Cu << QByteArray("[US][RS][GS][FS]");
    QTest::newRow("20202020") << 0x20202020u << QByteArray("    ");
    QTest::newRow("7F000000") << 0x7F000000u << QByteArray("\x7F[NUL][NUL][NUL]");
    QTest::newRow("000041E9") << 0x000041E9u << QByteArray("[NUL][NUL]A\xE9");
    QTest::newRow("80A0C0FF") << 0x80A0C0FFu << QByteArray("\x80\xA0\xC0\xFF");
    // This value is itself the text "[CR]", so formatting gives four plain characters that
    // ParseAscii reads as a name. It is one of the values that do not survive the round trip.
    QTest::newRow("5B43525D") << 0x5B43525Du << QByteArray("[CR]");
}

void TestValueAscii::format()
{
    QFETCH(quint32, value);
    QFETCH(QByteArray, text);
    QCOMPARE(FormatAscii(static_cast<std::int32_t>(value)), Bytes(text));
}

void TestValueAscii::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<quint32>("value");

    QTest::newRow("empty") << QByteArray() << 0x00000000u;
    QTest::newRow("A") << QByteArray("A") << 0x00000041u;
    QTest::newRow("AB") << QByteArray("AB") << 0x00004142u;
    QTest::newRow("ABCDE") << QByteArray("ABCDE") << 0x42434445u;
    QTest::newRow(" A ") << QByteArray(" A ") << 0x00204120u;
    QTest::newRow("[CR][LF]") << QByteArray("[CR][LF]") << 0x00000D0Au;
    QTest::newRow("[NUL]A") << QByteArray("[NUL]A") << 0x00000041u;
    QTest::newRow("A[NUL]") << QByteArray("A[NUL]") << 0x00004100u;
    QTest::newRow("[NUL][NUL][NUL][NUL]") << QByteArray("[NUL][NUL][NUL][NUL]") << 0x00000000u;
    QTest::newRow("[NUL] five times") << QByteArray("[NUL][NUL][NUL][NUL][NUL]") << 0x00000000u;
    // The names shrink first, leaving Z and four zero bytes. The cut then drops the Z, so the
    // result is 0.
    QTest::newRow("Z[NUL][NUL][NUL][NUL]") << QByteArray("Z[NUL][NUL][NUL][NUL]") << 0x00000000u;
    QTest::newRow("[DC1]") << QByteArray("[DC1]") << 0x00000011u;
    QTest::newRow("[DC4][US]") << QByteArray("[DC4][US]") << 0x0000141Fu;
    QTest::newRow("[TAB]") << QByteArray("[TAB]") << 0x00000009u;
    // Names match in upper case only. This text stays five characters long, and the cut removes
    // its opening bracket, leaving "nul]".
    QTest::newRow("[nul]") << QByteArray("[nul]") << 0x6E756C5Du;
    QTest::newRow("[Cr]") << QByteArray("[Cr]") << 0x5B43725Du;
    QTest::newRow("[HT]") << QByteArray("[HT]") << 0x5B48545Du;
    QTest::newRow("[DEL]") << QByteArray("[DEL]") << 0x44454C5Du;
    QTest::newRow("[DC5]") << QByteArray("[DC5]") << 0x4443355Du;
    // The inner name is replaced and the outer brackets remain, giving the three bytes 5B 00 5D
    // below a zero top byte.
    QTest::newRow("[[NUL]]") << QByteArray("[[NUL]]") << 0x005B005Du;
    QTest::newRow("[NU[NUL]L]") << QByteArray("[NU[NUL]L]") << 0x55004C5Du;
    QTest::newRow("[C[LF]R]") << QByteArray("[C[LF]R]") << 0x430A525Du;
    QTest::newRow("[ NUL]") << QByteArray("[ NUL]") << 0x4E554C5Du;
    // The explicit length keeps the zero byte and the bracket after it in the array; without it
    // the text would end at the NUL.
    QTest::newRow("[CR\\0]") << QByteArray("[CR\0]", 5) << 0x4352005Du;
    QTest::newRow("A\\0B") << QByteArray("A\0B", 3) << 0x00410042u;
    QTest::newRow("[NUL") << QByteArray("[NUL") << 0x5B4E554Cu;
    QTest::newRow("]]]][") << QByteArray("]]]][") << 0x5D5D5D5Bu;
    QTest::newRow("A\\xE9") << QByteArray("A\xE9") << 0x000041E9u;
    QTest::newRow("\\x80\\x80\\x80\\x80") << QByteArray("\x80\x80\x80\x80") << 0x80808080u;
    QTest::newRow("\\xFF[NUL]\\xFE") << QByteArray("\xFF[NUL]\xFE") << 0x00FF00FEu;
}

void TestValueAscii::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(quint32, value);
    QCOMPARE(Hex(static_cast<quint32>(ParseAscii(Bytes(text)))), Hex(value));
}

void TestValueAscii::parseMatchesLiteralRule()
{
    // Texts made of brackets and the letters and digits of the names, so that names,
    // near-names and nested brackets turn up often.
    const std::string alphabet = std::string("[[[]]]NULCRLFSOHDC1234TABEMUSxz \x80\xFF") + '\0';
    // The fixed seed makes each run test the same texts, so a mismatch can be reproduced.
    std::mt19937 random(11);
    int mismatches = 0;
    for (int i = 0; i < 300000; ++i) {
        std::string text;
        // Lengths run from 0 to 24, which takes in the empty text and leaves room for several
        // names in a row.
        const int length = static_cast<int>(random() % 25);
        for (int k = 0; k < length; ++k)
            text += alphabet[random() % alphabet.size()];
        // The count goes up for each mismatch, but only the first ten are printed. The verdict
        // comes after the loop.
        if (ParseAscii(text) != LiteralParse(text) && ++mismatches <= 10)
            qWarning("\"%s\" differs from the literal rule", text.c_str());
    }
    QCOMPARE(mismatches, 0);
}

void TestValueAscii::roundTripSweep()
{
    for (const auto& [value, code] : TwoLetterNameValues())
        QCOMPARE(Hex(static_cast<quint32>(ParseAscii(FormatAscii(static_cast<std::int32_t>(value))))),
                 Hex(code));
    QCOMPARE(TwoLetterNameValues().size(), std::size_t {12});

    // Value i is START + i * STRIDE (mod 2^32). ORLET_SWEEP=all takes all 2^32 values,
    // ORLET_SWEEP=START:STRIDE:COUNT a slice of them; otherwise a prime stride, with the
    // twelve exceptions included by hand.
    const QByteArray sweep = qgetenv("ORLET_SWEEP");
    const bool all = sweep == "all";
    std::uint32_t start = 0;
    // An odd stride shares no factor with 2^32, so no value repeats. The sample spans 3000017 *
    // 1429 = 4287024293, just short of one full turn of the 32-bit range.
    std::uint32_t stride = 1429;
    std::uint64_t count = 3000017;
    if (all) {
        stride = 1;
        count = std::uint64_t {1} << 32;
    } else if (!sweep.isEmpty()) {
        const QList<QByteArray> fields = sweep.split(':');
        // The flags start out false, so a wrong number of fields fails the same check as a field
        // that is no number.
        bool ok[3] = {};
        if (fields.size() == 3) {
            // Base 0 accepts decimal, 0x hexadecimal and 0-prefixed octal. The start and stride
            // keep their low 32 bits, while the count stays 64 bits wide so that it can hold 2^32.
            start = static_cast<std::uint32_t>(fields[0].toULongLong(&ok[0], 0));
            stride = static_cast<std::uint32_t>(fields[1].toULongLong(&ok[1], 0));
            count = fields[2].toULongLong(&ok[2], 0);
        }
        QVERIFY2(ok[0] && ok[1] && ok[2], "ORLET_SWEEP is all or START:STRIDE:COUNT");
    }

    // The first unexpected reading in each thread's share, compared once the threads are done:
    // QtTest's checks belong to the test's own thread.
    struct Miss {
        bool found = false;
        std::uint32_t value = 0;
        std::uint32_t read = 0;
    };
    // hardware_concurrency may return 0 when the number is unknown, and the sweep needs at least
    // one worker.
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    // The vector gets its full size before a thread starts and is not resized later, so each
    // worker can write its own element through a reference without a lock.
    std::vector<Miss> firstMiss(threads);
    std::atomic<unsigned> exceptionsSeen {0}; // one bit per exception value
    std::atomic<std::uint64_t> wrong {0};
    const auto exceptionValues = TwoLetterNameValues();
    const auto check = [&](std::uint32_t value, Miss& miss) {
        const std::uint32_t read
            = static_cast<std::uint32_t>(ParseAscii(FormatAscii(static_cast<std::int32_t>(value))));
        if (read == value)
            return;
        // A value that reads back differently is accepted only if it is a listed exception and
        // reads as that exception's code. Setting its bit twice changes nothing, so a value met in
        // both the sweep and the extra pass does no harm.
        for (std::size_t k = 0; k < exceptionValues.size(); ++k) {
            if (value == exceptionValues[k].first && read == exceptionValues[k].second) {
                exceptionsSeen |= 1u << k;
                return;
            }
        }
        ++wrong;
        if (!miss.found)
            miss = {true, value, read};
    };
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            // Each share ends where the next begins, so no index is skipped or taken twice: 10
            // values over 4 threads split at 0, 2, 5, 7 and 10.
            for (std::uint64_t i = count * t / threads; i < count * (t + 1) / threads; ++i)
                check(static_cast<std::uint32_t>(start + i * stride), firstMiss[t]);
        });
    }
    for (auto& worker : workers)
        worker.join();
    // The workers are joined by now, so this thread may use the first slot too. A full sweep meets
    // the exceptions by itself.
    if (!all) {
        for (const auto& [exception, code] : exceptionValues) {
            Q_UNUSED(code);
            check(exception, firstMiss[0]);
        }
    }
    if (wrong != 0)
        qWarning("%llu values do not read back", static_cast<unsigned long long>(wrong.load()));
    // A recorded miss has a reading unlike its value, so the comparison fails and ends the test at
    // the first one, showing both numbers.
    for (const Miss& miss : firstMiss) {
        if (miss.found)
            QCOMPARE(Hex(miss.read), Hex(miss.value));
    }
    // The mask has one bit for each of the twelve exceptions, so this fails if even one of them
    // was not met or did not read as its code.
    QCOMPARE(exceptionsSeen.load(), 0xFFFu);
}

QTEST_APPLESS_MAIN(TestValueAscii)
#include "tst_ascii.moc"
