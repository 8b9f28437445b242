/*
 * Tests the printf-style formatter that turns a format string and a list of typed values into text
 * or an error message. A helper gathers each call into an outcome. The tables check conversions,
 * flags, width and precision, literal text and %%, zero bytes, the exact error texts, and the
 * limits on width, precision and conversion length.
 */
#include "Formatter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sqstd::FormatValue;
using sqstd::Formatter;

// Holds the return flag and both output strings of one call, so a table row can be checked in one
// place.
struct Outcome {
    bool ok;
    std::string text;
    std::string error;
};

Outcome Format(const std::string& format, std::vector<FormatValue> arguments = {})
{
    Outcome outcome{};
    outcome.ok = Formatter::Format(format, arguments, outcome.text, outcome.error);
    return outcome;
}

// A null expected text marks the row whose output is checked separately below.
struct Case {
    const char* format;
    FormatValue argument;
    const char* expected;
};

TEST(SqstdFormatter, ConversionsFlagsWidthsAndPrecisions)
{
    // Integer conversions truncate floats toward zero and clamp them, so 1e30 gives 2147483647.
    // %x, %o and %u show -1 as its 32-bit pattern, ffffffff or 4294967295, and %c keeps the low
    // byte, so 0x141 prints as A. The zero flag is ignored for %s, and %.0f of 2.5 and %.1f of
    // 2.25 round to the even digit.
    const Case cases[] = {
        {"%d", FormatValue::OfInteger(123), "123"},
        {"%i", FormatValue::OfInteger(-45), "-45"},
        {"%5d|", FormatValue::OfInteger(42), "   42|"},
        {"%-5d|", FormatValue::OfInteger(42), "42   |"},
        {"%05d", FormatValue::OfInteger(-42), "-0042"},
        {"%+d", FormatValue::OfInteger(7), "+7"},
        {"% d", FormatValue::OfInteger(7), " 7"},
        {"%.3d", FormatValue::OfInteger(7), "007"},
        {"%#d", FormatValue::OfInteger(7), "7"},
        {"%d", FormatValue::OfInteger(-2147483647 - 1), "-2147483648"},
        {"%d", FormatValue::OfFloat(3.9), "3"},
        {"%d", FormatValue::OfFloat(-3.9), "-3"},
        {"%d", FormatValue::OfFloat(1e30), "2147483647"},
        {"%x", FormatValue::OfInteger(255), "ff"},
        {"%X", FormatValue::OfInteger(255), "FF"},
        {"%#x", FormatValue::OfInteger(255), "0xff"},
        {"%08X", FormatValue::OfInteger(0xBEEF), "0000BEEF"},
        {"%x", FormatValue::OfInteger(-1), "ffffffff"},
        {"%o", FormatValue::OfInteger(8), "10"},
        {"%#o", FormatValue::OfInteger(8), "010"},
        {"%u", FormatValue::OfInteger(-1), "4294967295"},
        {"%c", FormatValue::OfInteger(65), "A"},
        {"%3c|", FormatValue::OfInteger('z'), "  z|"},
        {"%-3c|", FormatValue::OfInteger('z'), "z  |"},
        {"%c", FormatValue::OfInteger(0x141), "A"},
        {"%s", FormatValue::OfString("text"), "text"},
        {"%6s|", FormatValue::OfString("ab"), "    ab|"},
        {"%-6s|", FormatValue::OfString("ab"), "ab    |"},
        {"%.2s", FormatValue::OfString("abcdef"), "ab"},
        {"%4.1s|", FormatValue::OfString("xyz"), "   x|"},
        {"%06s", FormatValue::OfString("ab"), "    ab"},
        {"%f", FormatValue::OfFloat(1.5), "1.500000"},
        {"%.2f", FormatValue::OfFloat(3.14159), "3.14"},
        {"%8.3f|", FormatValue::OfFloat(-2.5), "  -2.500|"},
        {"%-8.1f|", FormatValue::OfFloat(2.25), "2.2     |"},
        {"%+.1f", FormatValue::OfFloat(2.0), "+2.0"},
        {"%f", FormatValue::OfInteger(2), "2.000000"},
        // An integer passes through the machine's 32-bit float first.
        {"%f", FormatValue::OfInteger(16777217), "16777216.000000"},
        {"%.0f", FormatValue::OfInteger(-2147483647), "-2147483648"},
        {"%.9g", FormatValue::OfInteger(16777217), "16777216"},
        {"%.8e", FormatValue::OfInteger(123456789), "1.23456792e+08"},
        {"%.0f", FormatValue::OfFloat(2.5), "2"},
        {"%e", FormatValue::OfFloat(12345.678), "1.234568e+04"},
        {"%.2E", FormatValue::OfFloat(0.000123), "1.23E-04"},
        {"%g", FormatValue::OfFloat(0.0001), "0.0001"},
        {"%g", FormatValue::OfFloat(1e20), "1e+20"},
        {"%G", FormatValue::OfFloat(1e-10), "1E-10"},
        {"%.3g", FormatValue::OfFloat(3.14159), "3.14"},
        {"%#g", FormatValue::OfFloat(1.0), "1.00000"},
        {"%010.4f", FormatValue::OfFloat(3.14159), "00003.1416"},
        {"%0099d", FormatValue::OfInteger(1), nullptr},
    };
    // Each row passes one argument. Float conversions of integers lose precision: 16777217 is 2^24
    // + 1, which a 32-bit float cannot hold, so it prints as 16777216, and 123456789 becomes
    // 123456792.
    for (const Case& c : cases) {
        const Outcome outcome = Format(c.format, {c.argument});
        ASSERT_TRUE(outcome.ok) << c.format << ": " << outcome.error;
        // The width-99 row must give 98 zeros before the 1.
        if (c.expected)
            EXPECT_EQ(outcome.text, c.expected) << c.format;
        else
            EXPECT_EQ(outcome.text, std::string(98, '0') + "1") << c.format;
    }
}

// Literal text is copied as is, %% yields one percent sign, and arguments beyond those the format
// uses are ignored without error.
TEST(SqstdFormatter, TextAroundConversionsAndSeveralArguments)
{
    // The example of the string library's documentation.
    const Outcome outcome = Format("%s %d 0x%02X\n", {FormatValue::OfString("this is a test :"),
                                                     FormatValue::OfInteger(123), FormatValue::OfInteger(10)});
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.text, "this is a test : 123 0x0A\n");

    EXPECT_EQ(Format("100%% sure").text, "100% sure");
    EXPECT_EQ(Format("no conversions").text, "no conversions");
    EXPECT_EQ(Format("").text, "");
    EXPECT_EQ(Format("%d", {FormatValue::OfInteger(1), FormatValue::OfInteger(2)}).text, "1");
}

TEST(SqstdFormatter, StringsKeepZeroBytes)
{
    // The %s argument carries its length, so the byte after a zero still appears; %c of 0 emits
    // one zero byte.
    const std::string withZero("a\0b", 3);
    const Outcome outcome = Format("[%s]", {FormatValue::OfString(withZero)});
    EXPECT_EQ(outcome.text, std::string("[a\0b]", 5));
    EXPECT_EQ(Format("%c", {FormatValue::OfInteger(0)}).text, std::string(1, '\0'));
}

// The texts are the reference library's, misspellings included: scripts and
// logs match on them.
TEST(SqstdFormatter, FaultsAreReportedWithTheReferenceTexts)
{
    struct Fault {
        std::string format;
        std::vector<FormatValue> arguments;
        const char* error;
    };
    // A missing argument is reported before the width is checked. So %100d with no argument gives
    // this text but gives the width error with one argument, and abc% with an argument is an
    // invalid format.
    const char* const notEnough = "not enough paramters for the given format string";
    // Types are strict: a numeric string is no integer, an integer no string, and a
    // default-constructed value fits no conversion. Star widths, length modifiers, %n, %p and %F
    // are refused, and widths or precisions of 100 or more are too long. More than twenty
    // characters between % and the letter is too long altogether: nineteen minus signs plus 99
    // make 21.
    const Fault faults[] = {
        {"%d", {}, notEnough},
        {"%s %s", {FormatValue::OfString("one")}, notEnough},
        {"abc%", {}, notEnough},
        {"%100d", {}, notEnough},
        {"abc%", {FormatValue::OfInteger(1)}, "invalid format"},
        {"%5", {FormatValue::OfInteger(1)}, "invalid format"},
        {"%d", {FormatValue::OfString("12")}, "integer expected for the specified format"},
        {"%x", {FormatValue{}}, "integer expected for the specified format"},
        {"%c", {FormatValue::OfString("a")}, "integer expected for the specified format"},
        {"%f", {FormatValue::OfString("1.0")}, "float expected for the specified format"},
        {"%g", {FormatValue{}}, "float expected for the specified format"},
        {"%s", {FormatValue::OfInteger(1)}, "string expected for the specified format"},
        {"%s", {FormatValue::OfFloat(1.5)}, "string expected for the specified format"},
        {"%s", {FormatValue{}}, "string expected for the specified format"},
        {"%*d", {FormatValue::OfInteger(5), FormatValue::OfInteger(1)}, "invalid format"},
        {"%.*f", {FormatValue::OfInteger(2), FormatValue::OfFloat(1.0)}, "invalid format"},
        {"%q", {FormatValue::OfInteger(1)}, "invalid format"},
        {"%ld", {FormatValue::OfInteger(1)}, "invalid format"},
        {"%n", {FormatValue::OfInteger(1)}, "invalid format"},
        {"%p", {FormatValue::OfInteger(1)}, "invalid format"},
        {"%F", {FormatValue::OfFloat(1.0)}, "invalid format"},
        {"%5%", {FormatValue::OfInteger(1)}, "invalid format"},
        {"%100d", {FormatValue::OfInteger(1)}, "width format too long"},
        {"%99999999999999999999d", {FormatValue::OfInteger(1)}, "width format too long"},
        {"%.100f", {FormatValue::OfFloat(1.0)}, "precision format too long"},
        {"%1.999f", {FormatValue::OfFloat(1.0)}, "precision format too long"},
        {"%" + std::string(19, '-') + "99d", {FormatValue::OfInteger(1)}, "format too long"},
    };
    for (const Fault& fault : faults) {
        const Outcome outcome = Format(fault.format, fault.arguments);
        EXPECT_FALSE(outcome.ok) << fault.format;
        EXPECT_EQ(outcome.error, fault.error) << fault.format;
    }
    // Twenty characters of flags, width and precision are still a format.
    EXPECT_TRUE(Format("%" + std::string(18, '-') + "99d", {FormatValue::OfInteger(1)}).ok);
}

TEST(SqstdFormatter, LargestWidthAndPrecisionAreMeasuredNotOverrun)
{
    // The sign, the 31 digits of the double nearest 1e30, a point and 99 decimals make 132
    // characters, already wider than 99, so no padding is added.
    const Outcome wide = Format("%99.99f", {FormatValue::OfFloat(-1e30)});
    ASSERT_TRUE(wide.ok) << wide.error;
    EXPECT_EQ(wide.text.size(), 32u + 1u + 99u);
    // A left-aligned x padded to 99 plus the bar gives exactly 100 characters.
    const Outcome padded = Format("%-99s|", {FormatValue::OfString("x")});
    EXPECT_EQ(padded.text.size(), 100u);
}

} // namespace
