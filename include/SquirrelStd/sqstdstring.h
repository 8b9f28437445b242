// String library of the script machine: format, strip, lstrip, rstrip, split
// and the "regexp" class, with the native regular-expression and formatting
// interface behind them.
#pragma once

#include <Squirrel/squirrel.h>

struct SQRex;

typedef struct {
    const SQChar* begin;   // null when the sub-expression took no part
    SQInteger len;
} SQRexMatch;

// Compiles a pattern; null on failure with *error set to a static text.
SQRex* sqstd_rex_compile(const SQChar* pattern, const SQChar** error);
void sqstd_rex_free(SQRex* exp);

// SQTrue when the whole text matches.
SQBool sqstd_rex_match(SQRex* exp, const SQChar* text);

// First match in a zero-terminated text, or in [text_begin, text_end).
SQBool sqstd_rex_search(SQRex* exp, const SQChar* text, const SQChar** out_begin, const SQChar** out_end);
SQBool sqstd_rex_searchrange(SQRex* exp, const SQChar* text_begin, const SQChar* text_end,
                             const SQChar** out_begin, const SQChar** out_end);

// Sub-expressions of the last match, index 0 being the whole match.
SQInteger sqstd_rex_getsubexpcount(SQRex* exp);
SQBool sqstd_rex_getsubexp(SQRex* exp, SQInteger n, SQRexMatch* subexp);

// Formats the values above the format string at nformatstringidx; the text
// lives in the machine's scratchpad until its next use.
SQRESULT sqstd_format(HSQUIRRELVM v, SQInteger nformatstringidx, SQInteger* outlen, SQChar** output);

// Registers the string library into the table on top of the stack.
SQRESULT sqstd_register_stringlib(HSQUIRRELVM v);
