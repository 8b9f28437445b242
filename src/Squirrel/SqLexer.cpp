/*
 * Turns bytes from a read callback into tokens: next skips whitespace and comments, records where
 * the token starts, and hands identifiers, numbers and strings to readers that fill text, intValue
 * or floatValue. current_ is the single character of lookahead, with 0 standing for the end of
 * input. Errors are sticky: fail keeps only the first message and makes the token TK_EOF, so the
 * parser sees the input end where lexing failed.
 */
#include "SqLexer.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

namespace {
// Built once on first use; a word found here is a keyword token, so words such as constructor,
// vargc or parent can never be plain identifiers.
const std::unordered_map<std::string, int>& keywords()
{
    static const std::unordered_map<std::string, int> map = {
        {"break", TK_BREAK}, {"case", TK_CASE}, {"catch", TK_CATCH}, {"class", TK_CLASS}, {"clone", TK_CLONE},
        {"continue", TK_CONTINUE}, {"const", TK_CONST}, {"default", TK_DEFAULT}, {"delegate", TK_DELEGATE},
        {"delete", TK_DELETE}, {"else", TK_ELSE}, {"enum", TK_ENUM}, {"extends", TK_EXTENDS}, {"for", TK_FOR},
        {"foreach", TK_FOREACH}, {"function", TK_FUNCTION}, {"if", TK_IF}, {"in", TK_IN}, {"local", TK_LOCAL},
        {"null", TK_NULL}, {"resume", TK_RESUME}, {"return", TK_RETURN}, {"switch", TK_SWITCH}, {"this", TK_THIS},
        {"throw", TK_THROW}, {"try", TK_TRY}, {"typeof", TK_TYPEOF}, {"while", TK_WHILE}, {"parent", TK_PARENT},
        {"yield", TK_YIELD}, {"constructor", TK_CONSTRUCTOR}, {"vargc", TK_VARGC}, {"vargv", TK_VARGV},
        {"instanceof", TK_INSTANCEOF}, {"true", TK_TRUE}, {"false", TK_FALSE}, {"static", TK_STATIC},
        {"do", TK_DO},
    };
    return map;
}
} // namespace

// Columns count as scripts written for this language expect them: the first
// line counts from 0, every line started by a newline between tokens from 1,
// and newlines inside block comments and verbatim strings do not restart it.
SQLexer::SQLexer(SQLEXREADFUNC read, SQUserPointer up) : read_(read), up_(up) { advance(); curColumn_ = 0; }

// The read result is narrowed to a byte so characters above 127 stay positive for the ctype tests;
// a result of 0 or below, and a NUL byte, both become 0, which every reader treats as end of
// input. The column grows by one for each character read, the end marker included.
void SQLexer::advance()
{
    SQInteger c = read_(up_);
    current_ = static_cast<int>(static_cast<unsigned char>(c));
    if (c <= 0) current_ = 0;
    ++curColumn_;
}

void SQLexer::fail(const char* msg)
{
    if (!error) {
        error = true;
        errorText = msg;
    }
    token = TK_EOF;
}

int SQLexer::next()
{
    // Taken before any newlines are skipped, so it is the line the lexer stood on when the
    // previous token ended.
    prevLine = curLine_;
    while (true) {
        switch (current_) {
        // The column restarts at 0 and the advance below makes it 1 for the line's first
        // character; in "\n  x" the x gets column 3.
        case '\n':
            ++curLine_;
            curColumn_ = 0;
            advance();
            continue;
        case ' ': case '\t': case '\r': case '\f': case '\v':
            advance();
            continue;
        case '/':
            advance();
            // A line comment stops at the newline without consuming it, so the newline case above
            // still counts the line.
            if (current_ == '/') {
                while (current_ != '\n' && current_ != 0) advance();
                continue;
            }
            if (current_ == '*') {
                advance();
                while (true) {
                    // An unterminated block comment reports the line where the input ran out.
                    if (current_ == 0) {
                        line = curLine_;
                        fail("missing \"*/\" in comment");
                        return token;
                    }
                    if (current_ == '*') {
                        advance();
                        if (current_ == '/') {
                            advance();
                            break;
                        }
                        continue;
                    }
                    if (current_ == '\n') ++curLine_;
                    advance();
                }
                continue;
            }
            line = curLine_;
            column = curColumn_;
            // A slash that starts no comment is "/=", the attribute closer "/>", or a plain '/'.
            if (current_ == '=') {
                advance();
                return token = TK_DIVEQ;
            }
            if (current_ == '>') {
                advance();
                return token = TK_ATTR_CLOSE;
            }
            return token = '/';
        default: break;
        }
        break;
    }
    line = curLine_;
    column = curColumn_;
    // Saved because two() and several cases below advance past it before the token is returned.
    int c = current_;
    if (c == 0) return token = TK_EOF;
    if (std::isalpha(c) || c == '_') return token = readIdentifier();
    if (std::isdigit(c)) return token = readNumber();
    // Yields tk when the next character is second and single otherwise; "==" gives TK_EQ and "="
    // gives '='.
    auto two = [&](int second, int tk, int single) {
        advance();
        if (current_ == second) {
            advance();
            return token = tk;
        }
        return token = single;
    };
    switch (c) {
    case '"': return token = readString('"', false);
    case '\'': return token = readString('\'', false);
    // A verbatim string is '@' followed directly by a double quote; anything else after '@' is an
    // error.
    case '@':
        advance();
        if (current_ != '"') {
            fail("string expected");
            return token;
        }
        return token = readString('"', true);
    case '=': return two('=', TK_EQ, '=');
    case '!': return two('=', TK_NE, '!');
    // After '<' come "<=", the new-slot arrow "<-", "<<", or the attribute opener "</".
    case '<':
        advance();
        if (current_ == '=') { advance(); return token = TK_LE; }
        if (current_ == '-') { advance(); return token = TK_NEWSLOT; }
        if (current_ == '<') { advance(); return token = TK_SHIFTL; }
        if (current_ == '/') { advance(); return token = TK_ATTR_OPEN; }
        return token = '<';
    case '>':
        advance();
        if (current_ == '=') { advance(); return token = TK_GE; }
        if (current_ == '>') {
            advance();
            if (current_ == '>') { advance(); return token = TK_USHIFTR; }
            return token = TK_SHIFTR;
        }
        return token = '>';
    case '&': return two('&', TK_AND, '&');
    case '|': return two('|', TK_OR, '|');
    case ':': return two(':', TK_DOUBLE_COLON, ':');
    case '*': return two('=', TK_MULEQ, '*');
    case '%': return two('=', TK_MODEQ, '%');
    case '+':
        advance();
        if (current_ == '=') { advance(); return token = TK_PLUSEQ; }
        if (current_ == '+') { advance(); return token = TK_PLUSPLUS; }
        return token = '+';
    case '-':
        advance();
        if (current_ == '=') { advance(); return token = TK_MINUSEQ; }
        if (current_ == '-') { advance(); return token = TK_MINUSMINUS; }
        return token = '-';
    case '.':
        advance();
        // Only "..." is a token here; two dots alone fail, while a single dot is returned as its
        // own token.
        if (current_ == '.') {
            advance();
            if (current_ != '.') {
                fail("invalid token '..'");
                return token;
            }
            advance();
            return token = TK_VARPARAMS;
        }
        return token = '.';
    case '{': case '}': case '(': case ')': case '[': case ']': case ';': case ',': case '?': case '^': case '~':
        advance();
        return token = c;
    default:
        // Control characters other than the whitespace skipped above, and DEL, stop lexing with an
        // error.
        if (c < ' ' || c == 0x7f) {
            fail("unexpected character(control)");
            return token;
        }
        // Any other character ('#', '$', '`', a byte above 127) is a token of
        // its own that no rule accepts, so the parser reports where it stands.
        advance();
        return token = c;
    }
}

// Called with current_ on a letter or underscore; collects letters, digits and underscores, then
// looks the word up among the keywords.
int SQLexer::readIdentifier()
{
    text.clear();
    while (std::isalnum(current_) || current_ == '_') {
        text.push_back(static_cast<char>(current_));
        advance();
    }
    auto it = keywords().find(text);
    return it == keywords().end() ? TK_IDENTIFIER : it->second;
}

// Integers are built in a 32-bit unsigned value; next stores the returned token, and the error
// paths return the token field that fail has set to TK_EOF.
int SQLexer::readNumber()
{
    std::string digits;
    uint32_t value = 0;
    bool overflow = false;
    (void)overflow;
    if (current_ == '0') {
        advance();
        if (current_ == 'x' || current_ == 'X') {
            advance();
            // The whole number is read before its length is judged, so
            // the error stands just past its digits.
            int count = 0;
            while (std::isxdigit(current_)) {
                ++count;
                // Each hex digit adds 4 bits: "0x1F" gives 1*16 + 15 = 31.
                int d = std::isdigit(current_) ? current_ - '0' : (std::tolower(current_) - 'a' + 10);
                value = value * 16u + static_cast<uint32_t>(d);
                advance();
            }
            if (count > 8) {
                fail("too many digits for an Hex number");
                return token;
            }
            intValue = static_cast<SQInteger>(value);
            return TK_INTEGER;
        }
        // Octal only when an octal digit follows the 0: 08 and 09 read as
        // decimal, while 078 is a bad octal number.
        if (current_ >= '0' && current_ <= '7') {
            while (std::isdigit(current_)) {
                if (current_ > '7') {
                    fail("invalid octal number");
                    return token;
                }
                // Octal digits build the value in base 8: "017" gives 1*8 + 7 = 15.
                value = value * 8u + static_cast<uint32_t>(current_ - '0');
                advance();
            }
            intValue = static_cast<SQInteger>(value);
            return TK_INTEGER;
        }
        // A lone 0, a 0 before '.', or "08" and "09" fall through with the 0 kept as the first
        // decimal digit, so "0.5" reads as a float and "08" as 8.
        digits.push_back('0');
    }
    while (std::isdigit(current_)) {
        digits.push_back(static_cast<char>(current_));
        advance();
    }
    // A '.' makes a float even with no digits after it, so "1." is 1.0; an exponent is read only
    // after the fraction, as in "1.5e3" giving 1500.
    if (current_ == '.') {
        digits.push_back('.');
        advance();
        while (std::isdigit(current_)) {
            digits.push_back(static_cast<char>(current_));
            advance();
        }
        if (current_ == 'e' || current_ == 'E') {
            digits.push_back('e');
            advance();
            if (current_ == '+' || current_ == '-') {
                digits.push_back(static_cast<char>(current_));
                advance();
            }
            // A sign alone after 'e' is not enough: "1.5e+" fails here.
            if (!std::isdigit(current_)) {
                fail("exponent expected");
                return token;
            }
            while (std::isdigit(current_)) {
                digits.push_back(static_cast<char>(current_));
                advance();
            }
        }
        floatValue = static_cast<SQFloat>(std::strtod(digits.c_str(), nullptr));
        return TK_FLOAT;
    }
    if (current_ == 'e' || current_ == 'E') {
        // An exponent needs a '.' before it.
        fail("invalid numeric format");
        return token;
    }
    // The decimal digits were only collected above, so the value is built here: "123" gives (1*10
    // + 2)*10 + 3.
    for (char ch : digits) value = value * 10u + static_cast<uint32_t>(ch - '0');
    intValue = static_cast<SQInteger>(value);
    return TK_INTEGER;
}

int SQLexer::readString(int delimiter, bool verbatim)
{
    text.clear();
    advance();
    while (true) {
        if (current_ == 0) {
            fail("unfinished string");
            return token;
        }
        if (current_ == delimiter) {
            advance();
            // In a verbatim string a doubled quote stands for one quote: @"a""b" yields a"b.
            if (verbatim && current_ == '"') {
                text.push_back('"');
                advance();
                continue;
            }
            break;
        }
        // Only verbatim strings may span lines; the line count still follows them.
        if (current_ == '\n') {
            if (!verbatim) {
                fail("newline in a constant");
                return token;
            }
            ++curLine_;
        }
        // Escapes apply only outside verbatim strings; each known escape appends one byte and
        // moves past the escape letter.
        if (current_ == '\\' && !verbatim) {
            advance();
            switch (current_) {
            case 't': text.push_back('\t'); advance(); break;
            case 'a': text.push_back('\a'); advance(); break;
            case 'b': text.push_back('\b'); advance(); break;
            case 'n': text.push_back('\n'); advance(); break;
            case 'r': text.push_back('\r'); advance(); break;
            case 'v': text.push_back('\v'); advance(); break;
            case 'f': text.push_back('\f'); advance(); break;
            case '0': text.push_back('\0'); advance(); break;
            case '\\': text.push_back('\\'); advance(); break;
            case '"': text.push_back('"'); advance(); break;
            case '\'': text.push_back('\''); advance(); break;
            case 'x': {
                advance();
                if (!std::isxdigit(current_)) {
                    fail("hexadecimal number expected");
                    return token;
                }
                // Up to four hex digits are read and the value is stored as a single char, so
                // "\x41" gives the byte 65, and in "\x12345" the fifth digit stays as plain text.
                unsigned v = 0;
                for (int n = 0; n < 4 && std::isxdigit(current_); ++n) {
                    v = v * 16u + static_cast<unsigned>(std::isdigit(current_) ? current_ - '0'
                                                                                : std::tolower(current_) - 'a' + 10);
                    advance();
                }
                text.push_back(static_cast<char>(v));
                break;
            }
            default:
                fail("unrecognised escaper char");
                return token;
            }
            continue;
        }
        text.push_back(static_cast<char>(current_));
        advance();
    }
    // A single-quoted literal is a character constant: after escapes it must be exactly one byte,
    // returned as an integer, so 'a' gives 97 and '\n' gives 10.
    if (delimiter == '\'') {
        if (text.size() != 1) {
            fail(text.empty() ? "empty constant" : "constant too long");
            return token;
        }
        intValue = static_cast<unsigned char>(text[0]);
        return TK_INTEGER;
    }
    return TK_STRING_LITERAL;
}
