/*
 * Feeds sqstd::Regex and sqstd::Formatter with seeded random text. Each pattern or format string
 * must either succeed or fail with an error text. Successful searches must report match and
 * capture pointers inside the subject. The fixed seeds give the same inputs on every run, and the
 * minimum success counts catch alphabets that would rarely produce valid input.
 */
#include "Formatter.h"
#include "Regex.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Text drawn from an alphabet rich in the characters that mean something.
std::string RandomText(std::mt19937& random, std::string_view alphabet, size_t maxLength)
{
    // The length can be 0, so empty text is drawn too. The alphabet must not be empty, since
    // pick's upper bound is size() - 1.
    std::uniform_int_distribution<size_t> length(0, maxLength);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::string text(length(random), ' ');
    for (char& c : text)
        c = alphabet[pick(random)];
    return text;
}

TEST(SqstdRobustness, RandomPatternsCompileOrFailCleanlyAndMatchWithinBounds)
{
    std::mt19937 random(20091);
    // The escaped backslash is one character, so \d, \w, \b and the others can appear as escapes.
    const std::string_view patternAlphabet = "ab.^$|()?:*+{},0123[]-\\dwsbBplux";
    const std::string_view subjectAlphabet = "ab01 _-.\t";
    int compiled = 0;
    for (int i = 0; i < 50000; ++i) {
        const std::string pattern = RandomText(random, patternAlphabet, 16);
        const char* error = nullptr;
        auto regex = sqstd::Regex::Compile(pattern, error);
        if (!regex) {
            ASSERT_NE(error, nullptr) << pattern;
            continue;
        }
        ++compiled;
        const std::string subject = RandomText(random, subjectAlphabet, 24);
        const char* begin = nullptr;
        const char* end = nullptr;
        if (regex->Search(subject.data(), subject.data() + subject.size(), &begin, &end)) {
            ASSERT_LE(subject.data(), begin) << pattern;
            ASSERT_LE(begin, end) << pattern;
            ASSERT_LE(end, subject.data() + subject.size()) << pattern;
            for (int n = 1; n < regex->SubExpressionCount(); ++n) {
                const auto span = regex->SubExpression(n);
                // A null begin marks a group that captured nothing, so it is skipped rather than
                // range-checked.
                if (span.begin) {
                    ASSERT_TRUE(span.begin <= span.end && span.end <= subject.data() + subject.size()) << pattern;
                }
            }
        }
        // Match's result is ignored; the call only has to return.
        regex->Match(subject.data(), subject.data() + subject.size());
    }
    EXPECT_GT(compiled, 1000);
}

TEST(SqstdRobustness, RandomFormatStringsFormatOrFailCleanly)
{
    std::mt19937 random(4242);
    // The repeated % makes conversions common, and the flags, digits, * and l, h and q are mixed
    // in around them.
    const std::string_view alphabet = "%%%-+ #0123456789.*diouxXcsfeEgGlhqn";
    const std::vector<sqstd::FormatValue> arguments = {
        sqstd::FormatValue::OfInteger(-123), sqstd::FormatValue::OfFloat(1.5e30),
        sqstd::FormatValue::OfString("text"), sqstd::FormatValue{},
        sqstd::FormatValue::OfInteger(2147483647), sqstd::FormatValue::OfFloat(-0.0),
    };
    int formatted = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string format = RandomText(random, alphabet, 10);
        std::string out;
        std::string error;
        if (sqstd::Formatter::Format(format, arguments, out, error)) {
            ++formatted;
        } else {
            // Each refused format must explain itself through a non-empty error.
            ASSERT_FALSE(error.empty()) << format;
        }
    }
    EXPECT_GT(formatted, 100);
}

} // namespace
