/*
 * Expands a printf-style format string over a span of script values. Format copies literal text,
 * turns "%%" into one percent sign, and for every other "%" parses a spec with SpecParser and
 * hands it, with the next argument, to AppendConversion. Numeric conversions rebuild a C spec with
 * CSpec and print through snprintf after measuring the text; strings and %c are padded here. Any
 * failure stores its text in the caller's error string through FormatError and returns false,
 * leaving in out whatever was appended before the fault.
 */
#include "Formatter.h"

#include <mrl/FloatToInteger.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace sqstd {

namespace {

struct Spec {
    std::string flags;   // each of "-+ #0" at most once
    // -1 means no width or precision was written; an explicit "." sets precision to 0 first.
    int width = -1;
    int precision = -1;
    char conversion = 0;

    bool Has(char flag) const { return flags.find(flag) != std::string::npos; }
};

class FormatError {
public:
    explicit FormatError(std::string& target) : m_target(target) {}
    // Returns false so that "return fail(text)" records the message and fails the caller in one
    // step.
    bool operator()(std::string message)
    {
        m_target = std::move(message);
        return false;
    }

private:
    std::string& m_target;
};

bool ToInteger(const FormatValue& value, int32_t& out)
{
    if (value.kind == FormatValue::Kind::Integer)
        out = value.integer;
    else if (value.kind == FormatValue::Kind::Float)
        out = mrl::FloatToInteger<int32_t>(value.real);
    else
        return false;
    return true;
}

bool ToFloat(const FormatValue& value, double& out)
{
    if (value.kind == FormatValue::Kind::Float)
        out = value.real;
    else if (value.kind == FormatValue::Kind::Integer)
        out = static_cast<float>(value.integer); // the script machine's float, as the integer's tofloat() gives
    else
        return false;
    return true;
}

// The C conversion text for a numeric spec, leaving out the flags that the C
// library leaves undefined for that conversion.
std::string CSpec(const Spec& spec)
{
    std::string text = "%";
    for (char flag : spec.flags) {
        const bool isInteger = spec.conversion == 'd' || spec.conversion == 'i' || spec.conversion == 'u';
        // The '#' flag is dropped for d, i and u, so "%#5d" becomes "%5d".
        if (flag == '#' && isInteger)
            continue;
        text += flag;
    }
    if (spec.width >= 0)
        text += std::to_string(spec.width);
    if (spec.precision >= 0)
        text += "." + std::to_string(spec.precision);
    text += spec.conversion;
    return text;
}

template <typename Value>
void AppendPrinted(std::string& out, const std::string& cSpec, Value value)
{
    // A first call with no buffer measures the text; zero or a negative result (an encoding error)
    // appends nothing.
    const int needed = std::snprintf(nullptr, 0, cSpec.c_str(), value);
    if (needed <= 0)
        return;
    const size_t start = out.size();
    // One extra byte holds the terminating zero that snprintf always writes, and it is trimmed off
    // afterwards.
    out.resize(start + static_cast<size_t>(needed) + 1);
    std::snprintf(out.data() + start, static_cast<size_t>(needed) + 1, cSpec.c_str(), value);
    out.resize(start + static_cast<size_t>(needed));
}

// Strings (and %c) are padded here: their length is known and they may hold
// zero bytes.
void AppendPadded(std::string& out, const Spec& spec, std::string_view text)
{
    // Precision cuts the text and width pads what is left: with width 5 and precision 2, "abcd"
    // becomes "   ab", or "ab   " with the '-' flag.
    if (spec.precision >= 0 && static_cast<size_t>(spec.precision) < text.size())
        text = text.substr(0, static_cast<size_t>(spec.precision));
    const size_t padding = spec.width > 0 && static_cast<size_t>(spec.width) > text.size()
        ? static_cast<size_t>(spec.width) - text.size() : 0;
    if (!spec.Has('-'))
        out.append(padding, ' ');
    out.append(text);
    if (spec.Has('-'))
        out.append(padding, ' ');
}

// Reads a conversion spec after its "%": flags, a width and a precision of
// at most two digits each, at most MaxSpecLength characters in all, and the
// conversion letter (not checked here).
class SpecParser {
public:
    SpecParser(std::string_view format, size_t& pos, std::string& error)
        : m_format(format), m_pos(pos), m_fail(error) {}

    bool Parse(Spec& spec)
    {
        const size_t start = m_pos;
        while (!AtEnd() && std::string_view("-+ #0").find(Peek()) != std::string_view::npos) {
            // A repeated flag is consumed but recorded only once.
            if (!spec.Has(Peek()))
                spec.flags += Peek();
            ++m_pos;
        }
        if (!ParseNumber(spec.width, "width format too long"))
            return false;
        if (!AtEnd() && Peek() == '.') {
            ++m_pos;
            // A "." with no digits after it means precision 0, as in "%.f".
            spec.precision = 0;
            if (!ParseNumber(spec.precision, "precision format too long"))
                return false;
        }
        // The limit counts flags, digits and the dot; repeated flags can exceed it even though
        // digits cannot.
        if (m_pos - start > MaxSpecLength)
            return m_fail("format too long");
        if (AtEnd())
            return m_fail("invalid format");
        spec.conversion = m_format[m_pos++];
        return true;
    }

private:
    static constexpr size_t MaxDigits = 2;
    static constexpr size_t MaxSpecLength = 20;

    bool AtEnd() const { return m_pos >= m_format.size(); }
    char Peek() const { return m_format[m_pos]; }

    bool ParseNumber(int& out, const char* tooLong)
    {
        size_t digits = 0;
        int value = 0;
        while (!AtEnd() && Peek() >= '0' && Peek() <= '9') {
            // A third digit fails, so "%100d" gives "width format too long".
            if (++digits > MaxDigits)
                return m_fail(tooLong);
            value = value * 10 + (Peek() - '0');
            ++m_pos;
        }
        // Without digits the field keeps its earlier value: -1 for width, 0 after a dot.
        if (digits > 0)
            out = value;
        return true;
    }

    std::string_view m_format;
    size_t& m_pos;
    FormatError m_fail;
};

bool AppendConversion(std::string& out, const Spec& spec, const FormatValue& value, std::string& error)
{
    FormatError fail(error);
    switch (spec.conversion) {
    case 'd': case 'i': {
        int32_t n = 0;
        if (!ToInteger(value, n))
            return fail("integer expected for the specified format");
        AppendPrinted(out, CSpec(spec), static_cast<int>(n));
        return true;
    }
    case 'o': case 'u': case 'x': case 'X': {
        int32_t n = 0;
        if (!ToInteger(value, n))
            return fail("integer expected for the specified format");
        // o, u, x and X print the bits of the 32-bit value as unsigned, so -1 with %x gives
        // "ffffffff".
        AppendPrinted(out, CSpec(spec), static_cast<unsigned int>(static_cast<uint32_t>(n)));
        return true;
    }
    case 'c': {
        int32_t n = 0;
        if (!ToInteger(value, n))
            return fail("integer expected for the specified format");
        // Only the low eight bits count: 321 (0x141) prints as the byte 0x41, 'A'.
        const char c = static_cast<char>(static_cast<unsigned char>(n & 0xff));
        Spec charSpec = spec;
        // Precision would only cut the single byte away, so %c ignores it.
        charSpec.precision = -1;
        AppendPadded(out, charSpec, std::string_view(&c, 1));
        return true;
    }
    case 's':
        if (value.kind != FormatValue::Kind::String)
            return fail("string expected for the specified format");
        AppendPadded(out, spec, value.text);
        return true;
    case 'f': case 'e': case 'E': case 'g': case 'G': {
        double d = 0.0;
        if (!ToFloat(value, d))
            return fail("float expected for the specified format");
        AppendPrinted(out, CSpec(spec), d);
        return true;
    }
    default:
        return fail("invalid format");
    }
}

bool IsKnownConversion(char c)
{
    return std::string_view("diouxXcsfeEgG").find(c) != std::string_view::npos;
}

} // namespace

bool Formatter::Format(std::string_view format, std::span<const FormatValue> arguments, std::string& out,
                       std::string& error)
{
    FormatError fail(error);
    size_t next = 0;
    size_t pos = 0;
    while (pos < format.size()) {
        const char c = format[pos++];
        if (c != '%') {
            out += c;
            continue;
        }
        // "%%" consumes no argument.
        if (pos < format.size() && format[pos] == '%') {
            out += '%';
            ++pos;
            continue;
        }
        // Arguments are counted before the spec is read, so a trailing "%" with no arguments left
        // reports the shortage rather than an invalid format.
        if (next >= arguments.size())
            return fail("not enough paramters for the given format string");
        Spec spec;
        if (!SpecParser(format, pos, error).Parse(spec))
            return false;
        // Unknown letters are rejected here before any argument is looked at, and AppendConversion
        // keeps its own default for them too.
        if (!IsKnownConversion(spec.conversion))
            return fail("invalid format");
        if (!AppendConversion(out, spec, arguments[next++], error))
            return false;
        // The length is checked after each conversion, so one call stops soon after the output
        // passes MaxOutput.
        if (out.size() > MaxOutput)
            return fail("formatted text too long");
    }
    return true;
}

} // namespace sqstd
