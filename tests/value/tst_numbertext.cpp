// What the clipboard reader keeps of a text: ParseInteger must read it exactly as it reads the
// whole text, whatever the text's length, while only a few bytes are kept.
#include "value/integer.h"
#include "value/numbertext.h"

#include <QtTest>

#include <cstdint>
#include <string>

using namespace orlet;

namespace {

// A fallback that no text in these tables reads as, so that "no number" and "read a zero" differ.
constexpr std::int32_t Fallback = 0x5A5A;

// Past this the rule would be keeping more than a number needs: a BOM, a space, "0x" or a sign and
// "00", ten digits and the byte that decided.
constexpr std::size_t MostKept = 3 + 1 + 2 + 1 + 10 + 1;

// The text as the form reads it: decoded, cut at its first NUL, then bytes of the code page. Any
// character beyond ASCII stands here as "?": ParseInteger takes neither it nor a code-page byte
// above 0x7F, which is all the form's conversion could make of it.
std::string AsRead(const QByteArray& bytes, NumberText::Encoding encoding)
{
    QString text
        = encoding == NumberText::Encoding::Utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
    const qsizetype end = text.indexOf(QChar(0));
    if (end >= 0)
        text.truncate(end);
    std::string read;
    for (const QChar c : text)
        read.push_back(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?');
    return read;
}

std::int32_t ReadWhole(const QByteArray& bytes, NumberText::Encoding encoding)
{
    return ParseInteger(AsRead(bytes, encoding), Fallback);
}

std::int32_t ReadKept(const NumberText& text, NumberText::Encoding encoding)
{
    return ParseInteger(AsRead(QByteArray::fromStdString(text.text()), encoding), Fallback);
}

constexpr std::int32_t Int(quint32 bits) { return static_cast<std::int32_t>(bits); }

} // namespace

Q_DECLARE_METATYPE(NumberText::Encoding)

class TestShellNumberText : public QObject {
    Q_OBJECT

private slots:
    // Each text read whole and as kept, fed at once and a byte at a time.
    void readsAsTheWholeText_data();
    void readsAsTheWholeText();
    // Every short text over the bytes that matter, against ParseInteger of the whole.
    void agreesOnEveryShortText();
};

void TestShellNumberText::readsAsTheWholeText_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<NumberText::Encoding>("encoding");
    QTest::addColumn<int>("value");
    // Decided: no byte after the given ones could change the value.
    QTest::addColumn<bool>("decided");

    const auto utf8 = NumberText::Encoding::Utf8;
    const auto latin1 = NumberText::Encoding::Latin1;
    const QByteArray mib(1024 * 1024, ' ');
    const QByteArray zeros(1024 * 1024, '0');
    const auto row = [](const QByteArray& name, const QByteArray& input, NumberText::Encoding encoding,
                        std::int32_t value, bool decided) {
        QTest::newRow(name.constData()) << input << encoding << int(value) << decided;
    };
    row("255", "255", utf8, 255, false);
    row("  255", "  255", utf8, 255, false);
    row("$FF", "$FF", latin1, 255, false);
    row("0xff", "0xff", utf8, 255, false);
    row("0X1F", "0X1F", utf8, 0x1F, false);
    row("-2147483648", "-2147483648", utf8, Int(0x80000000), false);
    row("2147483648", "2147483648", utf8, Fallback, false);
    row("empty", "", utf8, Fallback, false);
    row("spaces only", "   ", utf8, Fallback, false);
    row("0", "0", utf8, 0, false);
    row("00", "00", utf8, 0, false);
    row("-", "-", utf8, Fallback, false);
    row("0x", "0x", utf8, Fallback, false);
    row("00x5", "00x5", utf8, Fallback, true);
    row("255 trailing space", "255 ", utf8, Fallback, true);
    row("tab 255", "\t255", utf8, Fallback, true);
    row("255 NUL junk", QByteArray("255\0junk", 8), utf8, 255, true);
    row("NUL 255",
        QByteArray("\0"
                   "255",
                   4),
        utf8, Fallback, true);
    // Runs of spaces and zeros of any length; a "0x" or a sign before the zeros stays.
    row("1 MiB of spaces, 255", mib + "255", utf8, 255, false);
    row("1 MiB of zeros, 255", zeros + "255", latin1, 255, false);
    row("1 MiB of zeros, x5", zeros + "x5", latin1, Fallback, true);
    row("-, 1 MiB of zeros, 1", "-" + zeros + "1", utf8, -1, false);
    row("+, 1 MiB of zeros, 2147483647", "+" + zeros + "2147483647", utf8, 2147483647, false);
    row("0x, 1 MiB of zeros, ff", "0x" + zeros + "ff", utf8, 255, false);
    row("$, 1 MiB of zeros, FFFFFFFF", "$" + zeros + "FFFFFFFF", utf8, -1, false);
    row("spaces, zeros, spaces, 1", mib + zeros + mib + "1", utf8, Fallback, true);
    // Past the digits a number can have, no byte that follows matters.
    row("1 MiB of digits", QByteArray(1024 * 1024, '1'), utf8, Fallback, true);
    row("eleven decimal digits", "10000000000", utf8, Fallback, true);
    row("ten decimal digits", "2147483647", utf8, 2147483647, false);
    row("nine hex digits", "$100000000", utf8, Fallback, true);
    row("eight hex digits after zeros", "0x0000FFFFFFFF", utf8, -1, false);
    // Beyond ASCII: nothing a number has, save the UTF-8 byte order mark the decoder drops.
    row("BOM 255",
        "\xEF\xBB\xBF"
        "255",
        utf8, 255, false);
    row("BOM 255 in Latin-1",
        "\xEF\xBB\xBF"
        "255",
        latin1, Fallback, true);
    row("two BOMs 255",
        "\xEF\xBB\xBF\xEF\xBB\xBF"
        "255",
        utf8, Fallback, true);
    row("half a BOM 255",
        "\xEF\xBB"
        "255",
        utf8, Fallback, true);
    row("space BOM 255",
        " \xEF\xBB\xBF"
        "255",
        utf8, Fallback, true);
    row("255 truncated UTF-8", "255\xC3", utf8, Fallback, true);
    row("2 invalid UTF-8 55",
        "2\x80"
        "55",
        utf8, Fallback, true);
    row("255 e-acute", "255\xE9", latin1, Fallback, true);
}

void TestShellNumberText::readsAsTheWholeText()
{
    QFETCH(QByteArray, input);
    QFETCH(NumberText::Encoding, encoding);
    QFETCH(int, value);
    QFETCH(bool, decided);
    QCOMPARE(ReadWhole(input, encoding), value); // the row itself is right

    NumberText whole(encoding);
    QCOMPARE(whole.append(std::string_view(input.constData(), static_cast<std::size_t>(input.size()))),
             !decided);
    QCOMPARE(whole.decided(), decided);
    QCOMPARE(ReadKept(whole, encoding), value);
    QVERIFY2(whole.text().size() <= MostKept, whole.text().c_str());

    // INCR chunks split a text anywhere.
    NumberText bytewise(encoding);
    for (const char c : input) {
        if (!bytewise.append(std::string_view(&c, 1)))
            break;
    }
    QCOMPARE(bytewise.text(), whole.text());
}

void TestShellNumberText::agreesOnEveryShortText()
{
    const char symbols[] = {' ', '0', '1', '9', 'f', 'x', '-', '$', '\0', '\xEF', '\xBB', '\xBF'};
    constexpr int Count = sizeof symbols;
    constexpr int Longest = 5;
    int failures = 0;
    for (const auto encoding : {NumberText::Encoding::Utf8, NumberText::Encoding::Latin1}) {
        for (int length = 0; length <= Longest; ++length) {
            int total = 1;
            for (int i = 0; i < length; ++i)
                total *= Count;
            for (int n = 0; n < total; ++n) {
                QByteArray input;
                for (int i = 0, rest = n; i < length; ++i, rest /= Count)
                    input.append(symbols[rest % Count]);
                NumberText text(encoding);
                text.append(std::string_view(input.constData(), static_cast<std::size_t>(input.size())));
                if (ReadKept(text, encoding) != ReadWhole(input, encoding) && ++failures <= 5)
                    qWarning() << "differs:" << input.toHex(' ') << (encoding == NumberText::Encoding::Utf8);
            }
        }
    }
    QCOMPARE(failures, 0);
}

QTEST_GUILESS_MAIN(TestShellNumberText)
#include "tst_numbertext.moc"
