#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sqstd {

// One argument of a format call, as the caller found it.
struct FormatValue {
    enum class Kind { Integer, Float, String, Other };

    Kind kind = Kind::Other;
    int32_t integer = 0;
    double real = 0.0;
    std::string_view text;

    static FormatValue OfInteger(int32_t value) { return FormatValue{Kind::Integer, value, 0.0, {}}; }
    static FormatValue OfFloat(double value) { return FormatValue{Kind::Float, 0, value, {}}; }
    static FormatValue OfString(std::string_view value) { return FormatValue{Kind::String, 0, 0.0, value}; }
};

// printf-style formatting of script values: the conversions d i o u x X c s
// f e E g G and "%%", the flags "-+ #0", a width and a precision of at most
// two digits each. "*" is not supported. Numbers are accepted for every
// numeric conversion (floats are truncated for the integer ones, integers
// pass through a 32-bit float for the float ones); %s needs a string. Any fault of the format string or of the arguments is reported as
// an error text (the reference library's texts, misspellings included), and
// the output is always built with bounded, measured writes.
class Formatter {
public:
    // Longest text one call may produce.
    static constexpr size_t MaxOutput = size_t{16} * 1024 * 1024;

    // Appends the formatted text to out; false with a description in error.
    static bool Format(std::string_view format, std::span<const FormatValue> arguments, std::string& out,
                       std::string& error);
};

} // namespace sqstd
