#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sqstd {

// A compiled regular expression of the script string library.
//
// The expression language: literal characters, "." (any character), "^"
// (beginning of the subject, at the start of an alternative or group; a
// literal elsewhere), "$" (end of the subject), "|" (alternation), "(...)"
// (capturing group), "(?:...)" (non-capturing group), "[...]" and "[^...]"
// (character classes with ranges), the greedy closures "*", "+", "?",
// "{n}", "{n,}", "{n,m}", and the escapes \t \n \r \f \v, the predefined
// classes \l \u \a \A \w \W \s \S \d \D \x \X \c \C \p \P, the boundaries
// \b \B; a backslash before any other character quotes it. Syntax, word
// boundaries and error texts follow the reference library that scripts were
// written for (see the parser and AtWordBoundary).
//
// Matching is backtracking and greedy. Work and recursion depth are bounded,
// so a pathological pattern or subject ends in "no match", never in a hang or
// a stack overflow.
class Regex {
public:
    // One sub-expression of the last successful match; begin is null when
    // the group took no part in the match.
    struct Span {
        const char* begin = nullptr;
        const char* end = nullptr;
    };

    // Compiles the pattern; on failure returns null and points error at a
    // static description of the fault.
    static std::unique_ptr<Regex> Compile(std::string_view pattern, const char*& error);

    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // True if the whole of [begin, end) matches the expression.
    bool Match(const char* begin, const char* end);

    // Finds the first match inside [begin, end); "^" and "$" refer to the
    // ends of that range.
    bool Search(const char* begin, const char* end, const char** matchBegin, const char** matchEnd);

    // Number of sub-expressions, the whole match (index 0) included.
    int SubExpressionCount() const;

    // Sub-expression n of the last successful Match or Search.
    Span SubExpression(int n) const;

    struct Node;
    using Sequence = std::vector<Node>;

private:
    Regex();
    class Matcher;

    std::unique_ptr<Node> m_root;
    int m_groupCount = 0;
    std::vector<Span> m_captures;
};

} // namespace sqstd
