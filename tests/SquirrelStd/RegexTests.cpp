/*
 * Tests sqstd::Regex. Compile returns a regex, or null with an error text. Search finds the first
 * match inside a pointer range and records captures that SubExpression reads back, and Match must
 * cover the whole range. Table tests pass SearchCase rows through Find, which compiles, searches
 * and turns the result pointers into offsets. Other tests pin exact compile error texts, the
 * word-boundary rules, when captures are cleared, the nesting limit, and time bounds on
 * pathological patterns.
 */
#include "Regex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <span>
#include <string>

namespace {

using sqstd::Regex;

// Records a failure that carries the pattern and Compile's error text, but still returns the null
// pointer so each caller decides whether to go on.
std::unique_ptr<Regex> CompileOrFail(const std::string& pattern)
{
    const char* error = nullptr;
    auto regex = Regex::Compile(pattern, error);
    EXPECT_TRUE(regex) << pattern << ": " << (error ? error : "");
    return regex;
}

// Offsets of the first match of pattern in subject, or {-1, -1}.
std::pair<long, long> Find(const std::string& pattern, const std::string& subject)
{
    auto regex = CompileOrFail(pattern);
    // {-2, -2} marks a pattern that failed to compile. It differs from {-1, -1}, so a row that
    // expects no match cannot pass on a compile failure.
    if (!regex)
        return {-2, -2};
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!regex->Search(subject.data(), subject.data() + subject.size(), &begin, &end))
        return {-1, -1};
    // The offsets are pointer differences from subject.data(), so abc in xxabcxx gives 2 and 5.
    return {begin - subject.data(), end - subject.data()};
}

struct SearchCase {
    const char* pattern;
    const char* subject;
    long begin;
    long end;
};

void ExpectSearches(std::span<const SearchCase> cases)
{
    for (const SearchCase& c : cases) {
        const auto found = Find(c.pattern, c.subject);
        // The message carries the pattern and the subject, so a failing row can be found in the
        // table.
        EXPECT_EQ(found, std::make_pair(c.begin, c.end)) << "pattern " << c.pattern << " on " << c.subject;
    }
}

TEST(SqstdRegex, SearchFindsTheFirstLongestMatch)
{
    // Each row is a pattern, a subject and the expected begin and end offsets, with -1 for no
    // match. Zero-width matches such as x* on abc give 0, 0. A dash right after [ or after a range
    // is literal. A ] right after a dash ends the range instead, so [a-]x] is the reversed, empty
    // range a to ] plus x, and b]x matches only the x at 2..3. An escape that ends a range counts
    // as its letter, so [a-\d] is a to d and matches bcd at 1..4.
    const SearchCase cases[] = {
        {"abc", "xxabcxx", 2, 5},
        {"a.c", "a\nc", 0, 3},
        {"^ab", "abab", 0, 2},
        {"ab$", "abab", 2, 4},
        {"^b", "ab", -1, -1},
        {"x*", "abc", 0, 0},
        {"a+", "baaab", 1, 4},
        {"ba?c", "bc bac", 0, 2},
        {"a{2}", "aaaa", 0, 2},
        {"a{2,}", "baaaab", 1, 5},
        {"a{1,3}", "aaaaa", 0, 3},
        {"a{0}b", "ab", 1, 2},
        {"cat|dog", "hotdog", 3, 6},
        {"a(b|bc)d", "abcd", 0, 4},
        {"(?:ab)+", "xababa", 1, 5},
        {"[a-c]+", "xxbcaz", 2, 5},
        {"[^a-c]+", "abxyzc", 2, 5},
        {"[-a]+", "b-a-b", 1, 4},
        {"[a-z-]+", "B-a-b", 1, 5},
        {"[a-]x]+", "b]x", 2, 3},
        {"[\\]]", "a]b", 1, 2},
        {"[\\d_]+", "ab1_2c", 2, 5},
        {"\\d+", "abc 123 d", 4, 7},
        {"\\D+", "12ab3", 2, 4},
        {"\\w+", "  foo_1 ", 2, 7},
        {"\\W", "ab cd", 2, 3},
        {"\\s+", "a \t\nb", 1, 4},
        {"\\S+", "  ab ", 2, 4},
        {"\\a+", "12abC3", 2, 5},
        {"\\A+", "ab12c", 2, 4},
        {"\\x+", "zz0fAg", 2, 5},
        {"\\X", "0fAg", 3, 4},
        {"\\p+", "ab;,.c", 2, 5},
        {"\\P", ";;a", 2, 3},
        {"\\c", "ab\x01", 2, 3},
        {"\\C", "\x01\x02q", 2, 3},
        {"\\l+", "ABcdE", 2, 4},
        {"\\u+", "abCDe", 2, 4},
        {"\\t\\n\\r\\f\\v", "x\t\n\r\f\vy", 1, 6},
        {"\\.\\*\\(", "a.*(b", 1, 4},
        {"(a|ab)(c|bcd)(d*)", "abcd", 0, 4},
        {"(a*)*b", "aab", 0, 3},
        {"(a?)*$", "aa", 0, 2},
        {"((ab)+c)+", "xababcabcy", 1, 9},
        {"(a|b)*abb", "babaabb", 0, 7},
        {"x(?:y|z){2,3}", "xyzyzy", 0, 4},
        {"(?:a|ab)c", "abc", 0, 3},
        {"[a-c][^a-c]", "abcd", 2, 4},
        {"", "abc", 0, 0},
        {"a|", "b", 0, 0},
        // "^" anchors only at the start of an alternative or group; repeat
        // characters with nothing to repeat are literals.
        {"a^b", "xa^b", 1, 4},
        {"x|^b", "ab", -1, -1},
        {"(^b)", "b", 0, 1},
        {"*a", "b*a", 1, 3},
        {"+", "a+b", 1, 2},
        {"a|*", "b*", 1, 2},
        {"a*?", "aa?", 0, 3},
        {"a{2}{", "aa{", 0, 3},
        {"[z-a]", "za", -1, -1},
        {"[a-\\d]+", "xbcd", 1, 4},
        {"a{2,1}", "aaa", -1, -1},
    };
    ExpectSearches(cases);
}

TEST(SqstdRegex, CapturesReportEachGroupOfTheMatch)
{
    // The example of the string library's documentation. A group of a lone
    // class escape, (\p), counts but captures nothing.
    auto regex = CompileOrFail("(\\d+) ([a-zA-Z]+)(\\p)");
    const std::string subject = "stuff 123 Test;";
    const char* b = subject.data();
    ASSERT_TRUE(regex->Search(b, b + subject.size(), nullptr, nullptr));
    ASSERT_EQ(regex->SubExpressionCount(), 4);
    // Index 0 is the whole match, 123 Test; at 6..15. Groups 1 and 2 are 123 at 6..9 and Test at
    // 10..14.
    const long expected[3][2] = {{6, 15}, {6, 9}, {10, 14}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(regex->SubExpression(i).begin - b, expected[i][0]) << i;
        EXPECT_EQ(regex->SubExpression(i).end - b, expected[i][1]) << i;
    }
    // The (\p) group is counted but stays empty. Index 4, one past the count, also reads as empty,
    // as does -1 below.
    EXPECT_EQ(regex->SubExpression(3).begin, nullptr);
    EXPECT_EQ(regex->SubExpression(4).begin, nullptr);
    // Anything more in the group, or a class in brackets, captures.
    for (const char* pattern : {"(\\p;?)", "(\\p|x)", "([;])"}) {
        auto other = CompileOrFail(pattern);
        ASSERT_TRUE(other->Search(b, b + subject.size(), nullptr, nullptr)) << pattern;
        EXPECT_EQ(other->SubExpression(1).begin - b, 14) << pattern;
    }
    EXPECT_EQ(regex->SubExpression(-1).begin, nullptr);
}

TEST(SqstdRegex, CapturesOfGroupsOutsideTheMatchAreEmpty)
{
    auto regex = CompileOrFail("(a)|(b)");
    const std::string subject = "b";
    ASSERT_TRUE(regex->Search(subject.data(), subject.data() + 1, nullptr, nullptr));
    // The group of the alternative not taken stays null, while group 2 points at the b.
    EXPECT_EQ(regex->SubExpression(1).begin, nullptr);
    EXPECT_EQ(regex->SubExpression(2).begin, subject.data());

    // A failed alternative leaves no trace of its groups.
    auto backtracked = CompileOrFail("(x)y|xz");
    const std::string other = "xz";
    ASSERT_TRUE(backtracked->Search(other.data(), other.data() + 2, nullptr, nullptr));
    EXPECT_EQ(backtracked->SubExpression(1).begin, nullptr);
}

TEST(SqstdRegex, RepeatedGroupCapturesItsLastIteration)
{
    auto regex = CompileOrFail("([0-9])+");
    const std::string subject = "x123";
    ASSERT_TRUE(regex->Search(subject.data(), subject.data() + subject.size(), nullptr, nullptr));
    // Each iteration overwrites the group, so after 1, 2 and 3 it holds the 3 at 3..4.
    EXPECT_EQ(regex->SubExpression(1).begin - subject.data(), 3);
    EXPECT_EQ(regex->SubExpression(1).end - subject.data(), 4);
    // The counts include index 0 for the whole match, and (?:) adds nothing. So (?:a)(b) has 2, a
    // has 1, and ((a)(b))|(c) has 1 + 4 = 5.
    EXPECT_EQ(CompileOrFail("(?:a)(b)")->SubExpressionCount(), 2);
    EXPECT_EQ(CompileOrFail("a")->SubExpressionCount(), 1);
    EXPECT_EQ(CompileOrFail("((a)(b))|(c)")->SubExpressionCount(), 5);
}

TEST(SqstdRegex, MatchRequiresTheWholeSubject)
{
    struct Case {
        const char* pattern;
        const char* subject;
        bool matches;
    };
    // a|ab on ab must succeed, so Match has to try the longer alternative when the first one
    // leaves input over. x?y{2,3} on four y's fails because at most three y can be taken.
    const Case cases[] = {
        {"abc", "abc", true},   {"abc", "abcd", false}, {"abc", "xabc", false},
        {"a*", "", true},       {"a|ab", "ab", true},   {"[0-9]+", "123", true},
        {"[0-9]+", "12a", false}, {"(ab)*", "ababab", true}, {"x?y{2,3}", "yyyy", false},
    };
    for (const Case& c : cases) {
        auto regex = CompileOrFail(c.pattern);
        const std::string subject = c.subject;
        EXPECT_EQ(regex->Match(subject.data(), subject.data() + subject.size()), c.matches)
            << c.pattern << " on " << c.subject;
    }
}

TEST(SqstdRegex, AFailedSearchClearsTheCapturesOfTheLastMatch)
{
    auto regex = CompileOrFail("(b)");
    const std::string hit = "ab";
    const std::string miss = "aa";
    ASSERT_TRUE(regex->Search(hit.data(), hit.data() + 2, nullptr, nullptr));
    EXPECT_NE(regex->SubExpression(1).begin, nullptr);
    EXPECT_FALSE(regex->Search(miss.data(), miss.data() + 2, nullptr, nullptr));
    // A miss resets every capture, index 0 included, so no pointers from the previous subject are
    // reported.
    EXPECT_EQ(regex->SubExpression(0).begin, nullptr);
    EXPECT_EQ(regex->SubExpression(1).begin, nullptr);
}

TEST(SqstdRegex, SearchIsConfinedToTheGivenRange)
{
    auto regex = CompileOrFail("^b+$");
    const std::string subject = "abbbc";
    const char* begin = nullptr;
    const char* end = nullptr;
    // The anchors apply to the given range, so ^ and $ hold at offsets 1 and 4 inside abbbc.
    ASSERT_TRUE(regex->Search(subject.data() + 1, subject.data() + 4, &begin, &end));
    EXPECT_EQ(begin - subject.data(), 1);
    EXPECT_EQ(end - subject.data(), 4);
    // From offset 0, the a before the b's defeats ^.
    EXPECT_FALSE(regex->Search(subject.data(), subject.data() + 4, nullptr, nullptr));
}

TEST(SqstdRegex, ZeroBytesAreOrdinaryCharacters)
{
    auto regex = CompileOrFail("b.c");
    // The length argument keeps the embedded zeros. Since . matches a zero byte, b\0c is found at
    // offset 2.
    const std::string subject("a\0b\0c", 5);
    const char* begin = nullptr;
    ASSERT_TRUE(regex->Search(subject.data(), subject.data() + 5, &begin, nullptr));
    EXPECT_EQ(begin - subject.data(), 2);
}

// The word boundary of the reference library looks at white space only: it
// holds at the start before a non-space, at the end after a non-space, and
// wherever the character at the position and the next one differ in being
// white space (so at the last letter of a word that a space follows, not
// after it).
TEST(SqstdRegex, WordBoundariesAreThoseOfTheReferenceLibrary)
{
    // Trace for \bcat on a cat: a and the space differ, so a boundary sits at 0, and the space and
    // c differ, so another sits at 1. c and a do not differ, so there is no boundary at 2, where
    // cat starts. Inside brackets, [\b] is a literal b.
    const SearchCase cases[] = {
        {"\\bcat", "cat", 0, 3},
        {"cat\\b", "cat", 0, 3},
        {"\\bcat\\b", "concat cat", -1, -1},
        {"\\bcat\\b", "cat dog", 0, 3},
        {"\\bcat", "a cat", -1, -1},
        {" \\bcat", "a cat", -1, -1},
        {"ca\\bt", "cat ", 0, 3},
        {"ca\\bt", "cat", -1, -1},
        {"ca\\bt", "cats", -1, -1},
        {"\\b", " ab", 0, 0},
        {"\\b", "  ab", 1, 1},
        {"\\b ", "ab ", 2, 3},
        {"\\Bcat", "cat concat", 7, 10},
        {"a\\B", "ab", 0, 1},
        {"\\b", "", 0, 0},
        {"x\\b", "x!", -1, -1},
        {"[\\b]", "abc", 1, 2},
    };
    ExpectSearches(cases);
}

TEST(SqstdRegex, MalformedPatternsAreRefusedWithTheReferenceTexts)
{
    struct Fault {
        std::string pattern;
        const char* error;
    };
    // Each row pairs a pattern with the exact text Compile must set. A tab, a non-ASCII byte or a
    // zero byte in the pattern is refused as letter expected. a{70000} already counts as overflow,
    // so the repeat limit lies below 70000.
    const Fault faults[] = {
        {"[]", "empty class"},
        {"[^]", "empty class"},
        {"(", "letter expected"},
        {"(?:", "letter expected"},
        {"a(", "letter expected"},
        {"(ab", "expected paren"},
        {"(?a)", "expected paren"},
        {"(?:a", "expected paren"},
        {"a{2,3", "expected paren"},
        {"a{2,x}", "expected paren"},
        {"(a**)", "expected paren"},
        {"a)", "unexpected character"},
        {")", "unexpected character"},
        {"a**", "unexpected character"},
        {"a+*", "unexpected character"},
        {"a?+", "unexpected character"},
        {"[abc", "letter expected"},
        {"[a-]", "letter expected"},
        {"[a-", "invalid range"},
        {"[^a-", "invalid range"},
        {"[a\\", "letter expected"},
        {"\\", "letter expected"},
        {"a\tb", "letter expected"},
        {"[a\tb]", "letter expected"},
        {"caf\xc3\xa9", "letter expected"},
        {std::string("a\0b", 3), "letter expected"},
        {"[\\d-z]", "cannot use character classes in ranges"},
        {"[\\w-]", "cannot use character classes in ranges"},
        {"a{x}", "number expected"},
        {"a{", "number expected"},
        {"a{,3}", "number expected"},
        {"a{3", ", or } expected"},
        {"a{3x}", ", or } expected"},
        {"a{1234567890}", "overflow in numeric constant"},
        {"a{70000}", "overflow in numeric constant"},
    };
    for (const Fault& fault : faults) {
        // The error is reset for each row, so a text left by the previous row cannot satisfy the
        // check.
        const char* error = nullptr;
        EXPECT_EQ(Regex::Compile(fault.pattern, error), nullptr) << fault.pattern;
        EXPECT_STREQ(error, fault.error) << fault.pattern;
    }
}

TEST(SqstdRegex, DeepNestingIsRefused)
{
    const char* error = nullptr;
    // 500 nested groups must fail with some error text, while 20 levels with a letter inside still
    // compile.
    EXPECT_EQ(Regex::Compile(std::string(500, '(') + std::string(500, ')'), error), nullptr);
    EXPECT_NE(error, nullptr);
    EXPECT_NE(Regex::Compile(std::string(20, '(') + "a" + std::string(20, ')'), error), nullptr);
}

TEST(SqstdRegex, PathologicalInputsEndWithoutHangingOrOverflowing)
{
    const auto started = std::chrono::steady_clock::now();

    auto exponential = CompileOrFail("(a*)*(a*)*(a*)*b");
    const std::string as(40, 'a');
    // Three nested stars over 40 a's with no b leave very many ways to split the input. The search
    // only has to finish and return false.
    EXPECT_FALSE(exponential->Search(as.data(), as.data() + as.size(), nullptr, nullptr));

    // Many iterations of a group: deep recursion is cut off instead of
    // overflowing the stack.
    auto groups = CompileOrFail("(ab)*c");
    std::string long_subject;
    for (int i = 0; i < 200000; ++i)
        long_subject += "ab";
    // The result is not checked; the call only has to return without overflowing the stack.
    groups->Search(long_subject.data(), long_subject.data() + long_subject.size(), nullptr, nullptr);

    auto run = CompileOrFail(".*x");
    const std::string ys(200000, 'y');
    EXPECT_FALSE(run->Search(ys.data(), ys.data() + ys.size(), nullptr, nullptr));

    // One 30-second budget covers all three searches, so a slow but finishing search fails here.
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count(), 30);
}

TEST(SqstdRegex, SingleCharacterRunsDoNotRecursePerCharacter)
{
    auto regex = CompileOrFail("a*b");
    std::string subject(1'000'000, 'a');
    subject += 'b';
    const char* end = nullptr;
    // The million a's and the b must all match, so end lands one past the b.
    ASSERT_TRUE(regex->Search(subject.data(), subject.data() + subject.size(), nullptr, &end));
    EXPECT_EQ(end, subject.data() + subject.size());
}

} // namespace
