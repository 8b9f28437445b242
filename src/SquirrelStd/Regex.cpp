#include "Regex.h"

#include <algorithm>
#include <bitset>
#include <cctype>
#include <climits>

namespace sqstd {

namespace {

// Limits that keep hostile patterns and subjects harmless.
constexpr int MaxNesting = 100;          // groups inside groups
constexpr int MaxRepeatCount = 65535;    // n and m of {n,m}
constexpr long MaxSteps = 20'000'000;    // work of one Match or Search
constexpr int MaxDepth = 6000;           // recursion of the matcher

using CharBits = std::bitset<256>;

template <typename Predicate>
void AddWhere(CharBits& set, Predicate predicate)
{
    for (int c = 0; c < 256; ++c) {
        if (predicate(c))
            set.set(static_cast<size_t>(c));
    }
}

// Fills set with the predefined class named by letter; false when the letter
// names no class.
bool PredefinedClass(char letter, CharBits& set)
{
    CharBits bits;
    switch (letter) {
    case 'l': AddWhere(bits, [](int c) { return std::islower(c) != 0; }); break;
    case 'u': AddWhere(bits, [](int c) { return std::isupper(c) != 0; }); break;
    case 'a': case 'A': AddWhere(bits, [](int c) { return std::isalpha(c) != 0; }); break;
    case 'w': case 'W': AddWhere(bits, [](int c) { return std::isalnum(c) != 0 || c == '_'; }); break;
    case 's': case 'S': AddWhere(bits, [](int c) { return std::isspace(c) != 0; }); break;
    case 'd': case 'D': AddWhere(bits, [](int c) { return std::isdigit(c) != 0; }); break;
    case 'x': case 'X': AddWhere(bits, [](int c) { return std::isxdigit(c) != 0; }); break;
    case 'c': case 'C': AddWhere(bits, [](int c) { return std::iscntrl(c) != 0; }); break;
    case 'p': case 'P': AddWhere(bits, [](int c) { return std::ispunct(c) != 0; }); break;
    default: return false;
    }
    // The capital letters (other than \u) name the complement.
    if (letter != 'u' && std::isupper(static_cast<unsigned char>(letter)))
        bits.flip();
    set |= bits;
    return true;
}

// The character an escape letter stands for outside the predefined classes.
char EscapedCharacter(char letter)
{
    switch (letter) {
    case 't': return '\t';
    case 'n': return '\n';
    case 'r': return '\r';
    case 'f': return '\f';
    case 'v': return '\v';
    default: return letter;
    }
}

bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsPrintable(char c)
{
    return std::isprint(static_cast<unsigned char>(c)) != 0;
}

} // namespace

struct Regex::Node {
    enum class Kind { Char, Any, Set, Begin, End, WordBoundary, NotWordBoundary, Group };

    Kind kind = Kind::Char;
    char ch = 0;
    CharBits set;
    int capture = -1;                      // Group: capture index, -1 for (?:...)
    bool recordsSpan = true;               // Group: false when its index stays empty
    bool classEscape = false;              // Set: written as \d, \p...
    std::vector<Sequence> alternatives;    // Group
    int min = 1;
    int max = 1;                           // negative: unbounded

    bool IsSingleCharacter() const { return kind == Kind::Char || kind == Kind::Any || kind == Kind::Set; }

    bool Accepts(char c) const
    {
        switch (kind) {
        case Kind::Char: return c == ch;
        case Kind::Any: return true;
        case Kind::Set: return set.test(static_cast<unsigned char>(c));
        default: return false;
        }
    }
};

namespace {

// Recursive-descent parser from pattern text to the node tree. Its grammar
// and its error texts are those scripts know from the reference library:
// "^" anchors only at the start of an alternative, a repeat character with
// nothing before it is a literal, a second repeat after a repeat ends the
// expression, and only printable characters stand for themselves.
class Parser {
public:
    explicit Parser(std::string_view pattern) : m_text(pattern) {}

    bool Parse(Regex::Node& root, int& groupCount, const char*& error)
    {
        root.kind = Regex::Node::Kind::Group;
        root.capture = 0;
        bool ok = ParseAlternatives(root.alternatives, 0);
        if (ok && !AtEnd())
            ok = Fail("unexpected character");
        groupCount = m_groups;
        error = m_error;
        return ok;
    }

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }
    char Peek() const { return m_text[m_pos]; }
    char Next() { return m_text[m_pos++]; }

    bool Fail(const char* message)
    {
        if (!m_error)
            m_error = message;
        return false;
    }

    // Consumes c or fails with the reference library's text for any missing
    // closing character.
    bool Expect(char c)
    {
        if (AtEnd() || Peek() != c)
            return Fail("expected paren");
        Next();
        return true;
    }

    bool ParseAlternatives(std::vector<Regex::Sequence>& out, int depth)
    {
        if (depth > MaxNesting)
            return Fail("expression nested too deeply");
        out.emplace_back();
        if (!ParseSequence(out.back(), depth))
            return false;
        while (!AtEnd() && Peek() == '|') {
            Next();
            out.emplace_back();
            if (!ParseSequence(out.back(), depth))
                return false;
        }
        return true;
    }

    bool ParseSequence(Regex::Sequence& out, int depth)
    {
        if (!AtEnd() && Peek() == '^') {
            Next();
            Regex::Node begin;
            begin.kind = Regex::Node::Kind::Begin;
            out.push_back(std::move(begin));
        }
        while (!AtEnd() && Peek() != '|' && Peek() != ')') {
            Regex::Node node;
            bool repeated = false;
            if (!ParseAtom(node, depth) || !ParseQuantifier(node, repeated))
                return false;
            out.push_back(std::move(node));
            // "a**" and "a+*" leave the second repeat unparsed.
            if (repeated && !AtEnd() && (Peek() == '*' || Peek() == '+'))
                break;
        }
        return true;
    }

    bool ParseAtom(Regex::Node& node, int depth)
    {
        using Kind = Regex::Node::Kind;
        const char c = Next();
        switch (c) {
        case '(': return ParseGroup(node, depth);
        case '[': return ParseClass(node);
        case '\\': return ParseEscape(node);
        case '$': node.kind = Kind::End; return true;
        case '.': node.kind = Kind::Any; return true;
        default:
            if (!IsPrintable(c))
                return Fail("letter expected");
            node.kind = Kind::Char;
            node.ch = c;
            return true;
        }
    }

    bool ParseGroup(Regex::Node& node, int depth)
    {
        node.kind = Regex::Node::Kind::Group;
        if (!AtEnd() && Peek() == '?') {
            Next();
            if (!Expect(':'))
                return false;
        } else {
            node.capture = ++m_groups;
        }
        // A group must hold something: "(" alone ends where an item is due.
        if (AtEnd())
            return Fail("letter expected");
        if (!ParseAlternatives(node.alternatives, depth + 1) || !Expect(')'))
            return false;
        // Scripts know a group of a lone class escape, as in "(\p)", as one
        // that captures nothing: its span stays empty.
        node.recordsSpan = !HoldsOnlyAClassEscape(node);
        return true;
    }

    static bool HoldsOnlyAClassEscape(const Regex::Node& group)
    {
        if (group.alternatives.size() != 1 || group.alternatives[0].size() != 1)
            return false;
        const Regex::Node& only = group.alternatives[0][0];
        return only.classEscape && only.min == 1 && only.max == 1;
    }

    bool ParseEscape(Regex::Node& node)
    {
        using Kind = Regex::Node::Kind;
        if (AtEnd())
            return Fail("letter expected");
        const char letter = Next();
        if (letter == 'b') {
            node.kind = Kind::WordBoundary;
        } else if (letter == 'B') {
            node.kind = Kind::NotWordBoundary;
        } else if (PredefinedClass(letter, node.set)) {
            node.kind = Kind::Set;
            node.classEscape = true;
        } else {
            node.kind = Kind::Char;
            node.ch = EscapedCharacter(letter);
        }
        return true;
    }

    // One character of a class: printable, or escaped. With classAllowed a
    // predefined class is added to set directly and reported through isClass.
    bool ParseClassMember(char& out, bool& isClass, CharBits& set, bool classAllowed)
    {
        isClass = false;
        if (AtEnd())
            return Fail("letter expected");
        const char c = Next();
        if (c != '\\') {
            if (!IsPrintable(c))
                return Fail("letter expected");
            out = c;
            return true;
        }
        if (AtEnd())
            return Fail("letter expected");
        const char letter = Next();
        if (classAllowed && PredefinedClass(letter, set)) {
            isClass = true;
            return true;
        }
        out = EscapedCharacter(letter);
        return true;
    }

    // A "-" after a member makes a range with the character that follows,
    // whatever it is (so "[a-]" ranges up to "]"); a range running backwards
    // is empty.
    bool ParseClass(Regex::Node& node)
    {
        node.kind = Regex::Node::Kind::Set;
        bool negate = false;
        if (!AtEnd() && Peek() == '^') {
            negate = true;
            Next();
        }
        if (!AtEnd() && Peek() == ']')
            return Fail("empty class");
        bool pending = false;        // a member that may still start a range
        bool pendingIsClass = false;
        char low = 0;
        for (;;) {
            if (AtEnd())
                return Fail("letter expected");
            if (Peek() == ']')
                break;
            if (pending && Peek() == '-') {
                Next();
                if (AtEnd())
                    return Fail("invalid range");
                if (pendingIsClass)
                    return Fail("cannot use character classes in ranges");
                char high = 0;
                bool unused = false;
                if (!ParseClassMember(high, unused, node.set, false))
                    return false;
                for (int c = static_cast<unsigned char>(low); c <= static_cast<unsigned char>(high); ++c)
                    node.set.set(static_cast<size_t>(c));
                pending = false;
                continue;
            }
            if (pending && !pendingIsClass)
                node.set.set(static_cast<unsigned char>(low));
            if (!ParseClassMember(low, pendingIsClass, node.set, true))
                return false;
            pending = true;
        }
        Next();
        if (pending && !pendingIsClass)
            node.set.set(static_cast<unsigned char>(low));
        if (negate)
            node.set.flip();
        return true;
    }

    // A count of {n,m}: digits, at most MaxRepeatCount.
    bool ParseNumber(int& out)
    {
        long value = 0;
        int digits = 0;
        while (!AtEnd() && std::isdigit(static_cast<unsigned char>(Peek()))) {
            value = value * 10 + (Next() - '0');
            if (++digits >= 10 || value > MaxRepeatCount)
                return Fail("overflow in numeric constant");
        }
        out = static_cast<int>(value);
        return true;
    }

    bool IsDigitNext() const { return !AtEnd() && std::isdigit(static_cast<unsigned char>(Peek())) != 0; }

    // {n}, {n,} and {n,m}; a range running backwards never matches.
    bool ParseBraces(Regex::Node& node)
    {
        if (!IsDigitNext())
            return Fail("number expected");
        if (!ParseNumber(node.min))
            return false;
        node.max = node.min;
        if (AtEnd() || (Peek() != '}' && Peek() != ','))
            return Fail(", or } expected");
        if (Next() == '}')
            return true;
        node.max = -1;
        if (IsDigitNext() && !ParseNumber(node.max))
            return false;
        return Expect('}');
    }

    bool ParseQuantifier(Regex::Node& node, bool& repeated)
    {
        repeated = false;
        if (AtEnd())
            return true;
        switch (Peek()) {
        case '*': Next(); node.min = 0; node.max = -1; break;
        case '+': Next(); node.min = 1; node.max = -1; break;
        case '?': Next(); node.min = 0; node.max = 1; break;
        case '{': Next(); if (!ParseBraces(node)) return false; break;
        default: return true;
        }
        repeated = true;
        return true;
    }

    std::string_view m_text;
    size_t m_pos = 0;
    int m_groups = 0;
    const char* m_error = nullptr;
};

} // namespace

// Backtracking matcher. What remains to be matched after the current node is
// a chain of frames on the C++ stack, so no allocation happens while matching.
class Regex::Matcher {
public:
    Matcher(const Node& root, std::vector<Span>& captures, const char* begin, const char* end, bool wholeSubject)
        : m_root(root), m_captures(captures), m_begin(begin), m_end(end), m_wholeSubject(wholeSubject) {}

    // Tries a match starting exactly at start; on success capture 0 spans it.
    bool At(const char* start)
    {
        for (Span& span : m_captures)
            span = Span{};
        return Once(m_root, start, nullptr);
    }

    bool Aborted() const { return m_aborted; }

private:
    struct Frame {
        enum class Kind { Rest, Close, Loop };
        Kind kind;
        const Sequence* sequence = nullptr;   // Rest
        size_t index = 0;                     // Rest
        const Node* node = nullptr;           // Close, Loop
        int count = 0;                        // Loop: iterations done
        const char* start = nullptr;          // Close, Loop: where it began
        const Frame* next = nullptr;
    };

    // Counts work and depth; false once a limit is exceeded.
    class Budget {
    public:
        explicit Budget(Matcher& m) : m_matcher(m)
        {
            ++m_matcher.m_depth;
            if (++m_matcher.m_steps > MaxSteps || m_matcher.m_depth > MaxDepth)
                m_matcher.m_aborted = true;
        }
        ~Budget() { --m_matcher.m_depth; }
        bool Exhausted() const { return m_matcher.m_aborted; }

    private:
        Matcher& m_matcher;
    };

    bool Proceed(const Frame* frame, const char* pos)
    {
        Budget budget(*this);
        if (budget.Exhausted())
            return false;
        if (frame == nullptr)
            return !m_wholeSubject || pos == m_end;
        switch (frame->kind) {
        case Frame::Kind::Rest:
            return InSequence(*frame->sequence, frame->index, pos, frame->next);
        case Frame::Kind::Close: {
            if (!frame->node->recordsSpan)
                return Proceed(frame->next, pos);
            Span& span = m_captures[static_cast<size_t>(frame->node->capture)];
            const Span saved = span;
            span = Span{frame->start, pos};
            if (Proceed(frame->next, pos))
                return true;
            span = saved;
            return false;
        }
        case Frame::Kind::Loop:
            // An empty iteration beyond the minimum would loop for ever.
            if (pos == frame->start && frame->count > frame->node->min)
                return false;
            return Repeat(*frame->node, frame->count, pos, frame->next);
        }
        return false;
    }

    bool InSequence(const Sequence& sequence, size_t index, const char* pos, const Frame* next)
    {
        if (index == sequence.size())
            return Proceed(next, pos);
        if (index + 1 == sequence.size())
            return Term(sequence[index], pos, next);
        const Frame rest{Frame::Kind::Rest, &sequence, index + 1, nullptr, 0, nullptr, next};
        return Term(sequence[index], pos, &rest);
    }

    bool Term(const Node& node, const char* pos, const Frame* next)
    {
        if (node.IsSingleCharacter())
            return RunOfCharacters(node, pos, next);
        if (node.min == 1 && node.max == 1)
            return Once(node, pos, next);
        return Repeat(node, 0, pos, next);
    }

    // A closure over one character: take as many as possible, then give
    // them back one at a time.
    bool RunOfCharacters(const Node& node, const char* pos, const Frame* next)
    {
        const long available = m_end - pos;
        const long limit = node.max < 0 ? available : std::min<long>(node.max, available);
        long count = 0;
        while (count < limit && node.Accepts(pos[count]))
            ++count;
        m_steps += count;
        for (long taken = count; taken >= node.min; --taken) {
            if (Proceed(next, pos + taken))
                return true;
            if (m_aborted)
                return false;
        }
        return false;
    }

    bool Repeat(const Node& node, int count, const char* pos, const Frame* next)
    {
        if (node.max < 0 || count < node.max) {
            const Frame loop{Frame::Kind::Loop, nullptr, 0, &node, count + 1, pos, next};
            if (Once(node, pos, &loop))
                return true;
            if (m_aborted)
                return false;
        }
        return count >= node.min && Proceed(next, pos);
    }

    bool Once(const Node& node, const char* pos, const Frame* next)
    {
        Budget budget(*this);
        if (budget.Exhausted())
            return false;
        using Kind = Node::Kind;
        switch (node.kind) {
        case Kind::Char:
        case Kind::Any:
        case Kind::Set:
            return pos < m_end && node.Accepts(*pos) && Proceed(next, pos + 1);
        case Kind::Begin:
            return pos == m_begin && Proceed(next, pos);
        case Kind::End:
            return pos == m_end && Proceed(next, pos);
        case Kind::WordBoundary:
            return AtWordBoundary(pos) && Proceed(next, pos);
        case Kind::NotWordBoundary:
            return !AtWordBoundary(pos) && Proceed(next, pos);
        case Kind::Group:
            return InGroup(node, pos, next);
        }
        return false;
    }

    bool InGroup(const Node& node, const char* pos, const Frame* next)
    {
        const Frame close{Frame::Kind::Close, nullptr, 0, &node, 0, pos, next};
        const Frame* after = node.capture >= 0 ? &close : next;
        for (const Sequence& alternative : node.alternatives) {
            if (InSequence(alternative, 0, pos, after))
                return true;
            if (m_aborted)
                return false;
        }
        return false;
    }

    // The reference library's word boundary, which scripts rely on: it looks
    // at white space only, and at the character at pos and the one after it
    // (so it holds at the last letter of a word that a space follows, not
    // after it). Past the end of the subject lies no white space.
    bool AtWordBoundary(const char* pos) const
    {
        const auto spaceAt = [this, pos](std::ptrdiff_t offset) { return m_end - pos > offset && IsSpace(pos[offset]); };
        if (pos == m_begin && !spaceAt(0))
            return true;
        if (pos == m_end && pos > m_begin && !spaceAt(-1))
            return true;
        return spaceAt(0) != spaceAt(1);
    }

    const Node& m_root;
    std::vector<Span>& m_captures;
    const char* m_begin;
    const char* m_end;
    bool m_wholeSubject;
    long m_steps = 0;
    int m_depth = 0;
    bool m_aborted = false;
};

Regex::Regex() : m_root(std::make_unique<Node>()) {}

Regex::~Regex() = default;

std::unique_ptr<Regex> Regex::Compile(std::string_view pattern, const char*& error)
{
    std::unique_ptr<Regex> regex(new Regex());
    Parser parser(pattern);
    if (!parser.Parse(*regex->m_root, regex->m_groupCount, error))
        return nullptr;
    regex->m_captures.resize(static_cast<size_t>(regex->m_groupCount) + 1);
    return regex;
}

bool Regex::Match(const char* begin, const char* end)
{
    Matcher matcher(*m_root, m_captures, begin, end, true);
    return matcher.At(begin);
}

bool Regex::Search(const char* begin, const char* end, const char** matchBegin, const char** matchEnd)
{
    Matcher matcher(*m_root, m_captures, begin, end, false);
    for (const char* start = begin; start <= end; ++start) {
        if (matcher.At(start)) {
            if (matchBegin)
                *matchBegin = m_captures[0].begin;
            if (matchEnd)
                *matchEnd = m_captures[0].end;
            return true;
        }
        if (matcher.Aborted())
            break;
    }
    for (Span& span : m_captures)
        span = Span{};
    return false;
}

int Regex::SubExpressionCount() const
{
    return m_groupCount + 1;
}

Regex::Span Regex::SubExpression(int n) const
{
    if (n < 0 || n > m_groupCount)
        return Span{};
    return m_captures[static_cast<size_t>(n)];
}

} // namespace sqstd
