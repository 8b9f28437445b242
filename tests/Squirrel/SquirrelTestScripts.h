// Running script text and reading its error from the machine's tests.
#pragma once

#include <Squirrel/squirrel.h>

#include <string>

// Compiles and runs source with the root table as this; false on a compile
// or run error (the error value in sq_getlasterror).
inline bool sqTestRun(HSQUIRRELVM v, const std::string& source, bool raiseError = false)
{
    if (SQ_FAILED(sq_compilebuffer(v, source.c_str(), static_cast<SQInteger>(source.size()), "test", SQFalse)))
        return false;
    sq_pushroottable(v);
    bool ok = SQ_SUCCEEDED(sq_call(v, 1, SQFalse, raiseError ? SQTrue : SQFalse));
    sq_pop(v, 1);
    return ok;
}

// The last error as text, as tostring() gives it.
inline std::string sqTestLastError(HSQUIRRELVM v)
{
    sq_getlasterror(v);
    sq_tostring(v, -1);
    const SQChar* s = "";
    sq_getstring(v, -1, &s);
    std::string r = s;
    sq_pop(v, 2);
    return r;
}
