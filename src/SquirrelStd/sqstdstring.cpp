// The string library: format, the strip family, split, and the "regexp"
// class with the native regular-expression interface.
#include <SquirrelStd/sqstdstring.h>

#include "Formatter.h"
#include "NativeHelpers.h"
#include "Regex.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The handle that the C-style sqstd_rex_* functions hand out; it owns the compiled expression, and
// sqstd_rex_free deletes it.
struct SQRex {
    std::unique_ptr<sqstd::Regex> regex;
};

namespace {

// Only the address matters: it serves as the regexp class's type tag, and its value is never read.
const int g_regexpTag = 0;

SQUserPointer RegexpTypeTag()
{
    // The cast only drops const to fit SQUserPointer. Class registration and every instance lookup
    // use this same address, which is how a regexp instance is told apart from other instances.
    return const_cast<int*>(&g_regexpTag);
}

// The format string is at index 2 and its arguments follow it. sqstd_format leaves text in the
// VM's scratchpad, so the push below copies it into a script string.
SQInteger Format(HSQUIRRELVM v)
{
    SQChar* text = nullptr;
    SQInteger length = 0;
    if (SQ_FAILED(sqstd_format(v, 2, &length, &text)))
        return SQ_ERROR;
    sq_pushstring(v, text, length);
    return 1;
}

bool IsSpace(char c)
{
    // Casting to unsigned char matters because std::isspace is undefined for negative values,
    // which bytes above 127 give where char is signed.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view StripLeft(std::string_view text)
{
    // Only narrows the view and copies nothing, so the result stays valid only while the script
    // string it points into lives. For example, "  ab " gives "ab ".
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    return text;
}

std::string_view StripRight(std::string_view text)
{
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

template <std::string_view (*Strip)(std::string_view)>
SQInteger StripFunction(HSQUIRRELVM v)
{
    // The template argument chooses the strip variant at compile time. The view points into the
    // script string at index 2, which stays on the stack until sq_pushstring copies the stripped
    // part.
    std::string_view text;
    if (!sqstd::native::GetString(v, 2, text))
        return sq_throwerror(v, "invalid parameter: a string is expected");
    const std::string_view stripped = Strip(text);
    sq_pushstring(v, stripped.data(), static_cast<SQInteger>(stripped.size()));
    return 1;
}

std::string_view StripBoth(std::string_view text)
{
    // For example, "  ab  " becomes "ab  " after StripLeft and then "ab". A string of only spaces
    // becomes empty.
    return StripRight(StripLeft(text));
}

void AppendString(HSQUIRRELVM v, std::string_view text)
{
    // The target array must sit just below the pushed string. sq_arrayappend pops the string and
    // leaves the array on top for the next append.
    sq_pushstring(v, text.data(), static_cast<SQInteger>(text.size()));
    sq_arrayappend(v, -2);
}

// The pieces are the runs of characters between separators: adjacent,
// leading and trailing separators give no empty pieces.
SQInteger Split(HSQUIRRELVM v)
{
    std::string_view text;
    std::string_view separators;
    if (!sqstd::native::GetString(v, 2, text) || !sqstd::native::GetString(v, 3, separators))
        return sq_throwerror(v, "invalid parameters: two strings are expected");
    // Checked before sq_newarray, so this error leaves no half-built array on the stack.
    if (separators.empty())
        return sq_throwerror(v, "empty separators string");
    sq_newarray(v, 0);
    size_t start = 0;
    // Traced with "a,,b" and ",": the first piece runs from 0 to 1 and gives "a"; from 1,
    // find_first_not_of jumps to 3, the end clamps to 4, and the piece is "b".
    while (start < text.size()) {
        start = text.find_first_not_of(separators, start);
        if (start == std::string_view::npos)
            break;
        // find_first_of gives npos for the last piece; min clamps that to the string's length.
        const size_t end = std::min(text.find_first_of(separators, start), text.size());
        AppendString(v, text.substr(start, end - start));
        start = end;
    }
    return 1;
}

// What a regexp instance owns: the compiled expression and its pattern (from
// which a clone compiles its own).
struct ScriptRegexp {
    std::string pattern;
    // Freed together with pattern when ReleaseRegex deletes the ScriptRegexp.
    std::unique_ptr<sqstd::Regex> regex;
};

// Null both when the value is not a tagged regexp instance and when no ScriptRegexp has been
// attached yet, because up starts as null.
ScriptRegexp* RegexpAt(HSQUIRRELVM v, SQInteger idx)
{
    SQUserPointer up = nullptr;
    if (SQ_FAILED(sq_getinstanceup(v, idx, &up, RegexpTypeTag())))
        return nullptr;
    return static_cast<ScriptRegexp*>(up);
}

sqstd::Regex* SelfRegex(HSQUIRRELVM v)
{
    // Index 1 is the instance the method was called on.
    ScriptRegexp* self = RegexpAt(v, 1);
    return self ? self->regex.get() : nullptr;
}

// The release hook set by AttachRegex runs when the instance is collected, and it deletes the
// whole ScriptRegexp, pattern and compiled expression both.
SQInteger ReleaseRegex(SQUserPointer p, SQInteger)
{
    delete static_cast<ScriptRegexp*>(p);
    return 1;
}

// Compiles the pattern into the regexp instance at index 1.
SQInteger AttachRegex(HSQUIRRELVM v, std::string_view pattern)
{
    const char* error = nullptr;
    std::unique_ptr<sqstd::Regex> regex = sqstd::Regex::Compile(pattern, error);
    // Compile may give no message, hence the fallback text.
    if (!regex)
        return sq_throwerror(v, error ? error : "invalid regular expression");
    // The object is attached before the hook is set. From here the instance owns it.
    sq_setinstanceup(v, 1, new ScriptRegexp{std::string(pattern), std::move(regex)});
    sq_setreleasehook(v, 1, ReleaseRegex);
    return 0;
}

SQInteger RegexpConstructor(HSQUIRRELVM v)
{
    std::string_view pattern;
    if (!sqstd::native::GetString(v, 2, pattern))
        return sq_throwerror(v, "invalid parameter: a pattern string is expected");
    if (!sqstd::native::IsInstanceOf(v, 1, RegexpTypeTag()))
        return sq_throwerror(v, "the regexp constructor needs a regexp instance");
    // Refusing an instance that already has a ScriptRegexp keeps a second constructor call from
    // replacing the attached object.
    if (RegexpAt(v, 1))
        return sq_throwerror(v, "the regexp is already constructed");
    return AttachRegex(v, pattern);
}

SQInteger RegexpCloned(HSQUIRRELVM v)
{
    // As _cloned, this gets the new instance at index 1 and the original at index 2. The stored
    // pattern is compiled afresh so that the two instances never share one Regex, which both
    // release hooks would otherwise delete.
    ScriptRegexp* original = RegexpAt(v, 2);
    if (!original || !sqstd::native::IsInstanceOf(v, 1, RegexpTypeTag()))
        return sq_throwerror(v, "invalid regexp");
    ScriptRegexp* current = RegexpAt(v, 1);
    if (current && current != original)
        return sq_throwerror(v, "the regexp is already constructed");
    return AttachRegex(v, original->pattern);
}

// The subject string and where the search starts, checked.
struct Subject {
    std::string_view text;
    size_t start = 0;
};

bool GetSubject(HSQUIRRELVM v, Subject& subject, const char*& error)
{
    if (!sqstd::native::GetString(v, 2, subject.text)) {
        error = "invalid parameter: a string is expected";
        return false;
    }
    // The start is optional. The accepted range is 0 to the length inclusive: for "abc", 3 is
    // accepted and searches an empty tail, while 4 and -1 are rejected.
    if (sq_gettop(v) >= 3) {
        SQInteger start = 0;
        if (!sqstd::native::GetInteger(v, 3, start) || start < 0 ||
            static_cast<size_t>(start) > subject.text.size()) {
            error = "invalid starting position";
            return false;
        }
        subject.start = static_cast<size_t>(start);
    }
    return true;
}

void PushSpanTable(HSQUIRRELVM v, SQInteger begin, SQInteger end)
{
    // Leaves the table on the stack. Each sq_createslot uses -3 because the key and value sit
    // above the table, and it pops both.
    sq_newtable(v);
    sq_pushstring(v, "begin", -1);
    sq_pushinteger(v, begin);
    sq_createslot(v, -3);
    sq_pushstring(v, "end", -1);
    sq_pushinteger(v, end);
    sq_createslot(v, -3);
}

// Searches the subject's text from its starting position to its end.
bool SearchSubject(sqstd::Regex& regex, const Subject& subject, const char** begin, const char** end)
{
    // Only the tail from start onward is searched, but the matched pointers still point into the
    // full text.
    const char* base = subject.text.data();
    return regex.Search(base + subject.start, base + subject.text.size(), begin, end);
}

// Declares the local and, on failure, returns from the enclosing native, so it only fits functions
// that return SQInteger.
#define SQSTD_SELF_REGEX(v, name)                    \
    sqstd::Regex* name = SelfRegex(v);               \
    if (!name)                                       \
        return sq_throwerror(v, "invalid regexp");

SQInteger RegexpSearch(HSQUIRRELVM v)
{
    SQSTD_SELF_REGEX(v, regex);
    Subject subject;
    const char* error = nullptr;
    if (!GetSubject(v, subject, error))
        return sq_throwerror(v, error);
    const char* base = subject.text.data();
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!SearchSubject(*regex, subject, &begin, &end)) {
        sq_pushnull(v);
        return 1;
    }
    // Offsets count from the start of the whole string, not from the starting position. For
    // example, finding "ab" in "xxab" from 2 gives begin 2 and end 4.
    PushSpanTable(v, static_cast<SQInteger>(begin - base), static_cast<SQInteger>(end - base));
    return 1;
}

// Each sub-expression as a table of begin and end. A group that took no
// part in the match, or matched nothing, gets begin = end = 0, as scripts
// written for the reference library expect.
SQInteger RegexpCapture(HSQUIRRELVM v)
{
    SQSTD_SELF_REGEX(v, regex);
    Subject subject;
    const char* error = nullptr;
    if (!GetSubject(v, subject, error))
        return sq_throwerror(v, error);
    const char* base = subject.text.data();
    // No out pointers are needed here, because the spans are read back through SubExpression after
    // this search.
    if (!SearchSubject(*regex, subject, nullptr, nullptr)) {
        sq_pushnull(v);
        return 1;
    }
    sq_newarray(v, 0);
    // Index 0 is the whole match, so even a pattern with no groups yields a one-element array.
    for (int i = 0; i < regex->SubExpressionCount(); ++i) {
        const sqstd::Regex::Span span = regex->SubExpression(i);
        // For example, a group that matched the empty string at offset 5 is reported as begin 0
        // and end 0, not as 5 and 5.
        if (span.begin && span.end > span.begin)
            PushSpanTable(v, static_cast<SQInteger>(span.begin - base), static_cast<SQInteger>(span.end - base));
        else
            PushSpanTable(v, 0, 0);
        sq_arrayappend(v, -2);
    }
    return 1;
}

// The number of sub-expressions, the whole match included.
SQInteger RegexpSubexpcount(HSQUIRRELVM v)
{
    SQSTD_SELF_REGEX(v, regex);
    sq_pushinteger(v, regex->SubExpressionCount());
    return 1;
}

SQInteger RegexpTypeof(HSQUIRRELVM v)
{
    // As the _typeof metamethod, this makes typeof on an instance give "regexp" rather than a
    // generic instance type.
    sq_pushstring(v, "regexp", -1);
    return 1;
}

SQInteger RegexpMatch(HSQUIRRELVM v)
{
    SQSTD_SELF_REGEX(v, regex);
    std::string_view text;
    if (!sqstd::native::GetString(v, 2, text))
        return sq_throwerror(v, "invalid parameter: a string is expected");
    // Takes no starting position and returns only a bool, with no spans.
    sq_pushbool(v, regex->Match(text.data(), text.data() + text.size()) ? SQTrue : SQFalse);
    return 1;
}

// In each entry, the count includes the instance, and a negative count means at least that many
// arguments. So "search" takes a string and an optional start, and the "n" mask also lets floats
// through to GetInteger.
const SQRegFunction g_regexpMethods[] = {
    {"constructor", RegexpConstructor, 2, "xs"},
    {"search", RegexpSearch, -2, "xsn"},
    {"match", RegexpMatch, 2, "xs"},
    {"capture", RegexpCapture, -2, "xsn"},
    {"subexpcount", RegexpSubexpcount, 1, "x"},
    {"_typeof", RegexpTypeof, 1, "x"},
    {"_cloned", RegexpCloned, 2, "xx"},
    {nullptr, nullptr, 0, nullptr},
};

// The leading "." in each type mask accepts any value as the environment object at index 1.
const SQRegFunction g_stringFunctions[] = {
    {"format", Format, -2, ".s"},
    {"strip", StripFunction<StripBoth>, 2, ".s"},
    {"lstrip", StripFunction<StripLeft>, 2, ".s"},
    {"rstrip", StripFunction<StripRight>, 2, ".s"},
    {"split", Split, 3, ".ss"},
    {nullptr, nullptr, 0, nullptr},
};

sqstd::FormatValue ArgumentAt(HSQUIRRELVM v, SQInteger idx)
{
    // Only integers, floats and strings carry a value; any other type becomes a default
    // FormatValue, which Formatter then deals with.
    switch (sq_gettype(v, idx)) {
    case OT_INTEGER: {
        SQInteger i = 0;
        sq_getinteger(v, idx, &i);
        return sqstd::FormatValue::OfInteger(i);
    }
    case OT_FLOAT: {
        SQFloat f = 0;
        sq_getfloat(v, idx, &f);
        return sqstd::FormatValue::OfFloat(f);
    }
    case OT_STRING: {
        std::string_view text;
        sqstd::native::GetString(v, idx, text);
        return sqstd::FormatValue::OfString(text);
    }
    default:
        return sqstd::FormatValue{};
    }
}

} // namespace

// On failure, *error is set when error is non-null and null is returned. A non-null result must be
// freed with sqstd_rex_free.
SQRex* sqstd_rex_compile(const SQChar* pattern, const SQChar** error)
{
    const char* reason = nullptr;
    std::unique_ptr<sqstd::Regex> regex;
    if (pattern)
        regex = sqstd::Regex::Compile(pattern, reason);
    else
        reason = "no pattern";
    if (!regex) {
        if (error)
            *error = reason;
        return nullptr;
    }
    return new SQRex{std::move(regex)};
}

void sqstd_rex_free(SQRex* exp)
{
    delete exp;
}

SQBool sqstd_rex_match(SQRex* exp, const SQChar* text)
{
    if (!exp || !text)
        return SQFalse;
    // Uses strlen, so text must be zero-terminated and cannot hold an embedded zero byte.
    return exp->regex->Match(text, text + std::strlen(text)) ? SQTrue : SQFalse;
}

SQBool sqstd_rex_search(SQRex* exp, const SQChar* text, const SQChar** out_begin, const SQChar** out_end)
{
    if (!text)
        return SQFalse;
    return sqstd_rex_searchrange(exp, text, text + std::strlen(text), out_begin, out_end);
}

SQBool sqstd_rex_searchrange(SQRex* exp, const SQChar* text_begin, const SQChar* text_end,
                             const SQChar** out_begin, const SQChar** out_end)
{
    // An empty range, where text_end equals text_begin, passes this check and is still searched.
    if (!exp || !text_begin || !text_end || text_end < text_begin)
        return SQFalse;
    return exp->regex->Search(text_begin, text_end, out_begin, out_end) ? SQTrue : SQFalse;
}

SQInteger sqstd_rex_getsubexpcount(SQRex* exp)
{
    return exp ? exp->regex->SubExpressionCount() : 0;
}

SQBool sqstd_rex_getsubexp(SQRex* exp, SQInteger n, SQRexMatch* subexp)
{
    // n counts from 0, the whole match, up to SubExpressionCount() - 1.
    if (!exp || !subexp || n < 0 || n >= exp->regex->SubExpressionCount())
        return SQFalse;
    const sqstd::Regex::Span span = exp->regex->SubExpression(static_cast<int>(n));
    subexp->begin = span.begin;
    // Unlike capture, an empty match keeps its begin pointer with len 0; only a group with no
    // begin gets len 0 and a null begin.
    subexp->len = span.begin ? static_cast<SQInteger>(span.end - span.begin) : 0;
    return SQTrue;
}

SQRESULT sqstd_format(HSQUIRRELVM v, SQInteger nformatstringidx, SQInteger* outlen, SQChar** output)
{
    std::string_view format;
    if (!sqstd::native::GetString(v, nformatstringidx, format))
        return sq_throwerror(v, "the format must be a string");
    // The arguments start right after the format string. For a negative index, with top 5 and
    // nformatstringidx -2, the format is at 4 and first is 5 - 2 + 2 = 5.
    const SQInteger first = nformatstringidx > 0 ? nformatstringidx + 1 : sq_gettop(v) + nformatstringidx + 2;
    std::vector<sqstd::FormatValue> arguments;
    for (SQInteger i = first; i <= sq_gettop(v); ++i)
        arguments.push_back(ArgumentAt(v, i));
    std::string text;
    std::string error;
    if (!sqstd::Formatter::Format(format, arguments, text, error))
        return sqstd::native::Throw(v, error);
    // The extra byte holds the terminator, so callers can use output as a C string. It stays valid
    // only until the scratchpad is next requested.
    SQChar* destination = sq_getscratchpad(v, static_cast<SQInteger>(text.size() + 1));
    std::memcpy(destination, text.data(), text.size());
    destination[text.size()] = '\0';
    if (outlen)
        *outlen = static_cast<SQInteger>(text.size());
    if (output)
        *output = destination;
    return SQ_OK;
}

SQRESULT sqstd_register_stringlib(HSQUIRRELVM v)
{
    // Expects the target table on top of the stack, and leaves it there after the class is slotted
    // in under "regexp".
    sq_pushstring(v, "regexp", -1);
    sq_newclass(v, SQFalse);
    // The tag is set before any instance can exist, so the constructor's IsInstanceOf check and
    // RegexpAt lookups can recognise instances.
    sq_settypetag(v, -1, RegexpTypeTag());
    sqstd::native::RegisterFunctions(v, g_regexpMethods, true);
    sq_createslot(v, -3);
    sqstd::native::RegisterFunctions(v, g_stringFunctions, false);
    return SQ_OK;
}
