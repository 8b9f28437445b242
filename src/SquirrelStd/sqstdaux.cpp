// Standard error reporting: the call-stack printout and the default compiler
// and run-time error handlers, all written through the print function.
#include <SquirrelStd/sqstdaux.h>

namespace {

// Level 0 is the native function doing the printing (the error handler);
// the scripts' frames start above it.
constexpr SQInteger FirstScriptLevel = 1;

// Both %s arguments in PrintFrames pass through here, so a frame without a function name or source
// prints "unknown" instead of handing a null pointer to print.
const SQChar* OrUnknown(const SQChar* text)
{
    return text ? text : "unknown";
}

// Walks upward from the first script level until sq_stackinfos fails, which marks the bottom of
// the stack, printing one line per frame with its function, source and line.
void PrintFrames(HSQUIRRELVM v, SQPRINTFUNCTION print)
{
    SQStackInfos info{};
    for (SQInteger level = FirstScriptLevel; SQ_SUCCEEDED(sq_stackinfos(v, level, &info)); ++level) {
        print(v, "*FUNCTION [%s()] %s line [%d]\n", OrUnknown(info.funcname), OrUnknown(info.source),
              static_cast<int>(info.line));
    }
}

// The local's value is on top of the stack.
void PrintLocal(HSQUIRRELVM v, SQPRINTFUNCTION print, const SQChar* name)
{
    // Types without a case fall into default and print nothing, so such a local leaves no line in
    // the LOCALS section.
    switch (sq_gettype(v, -1)) {
    case OT_NULL: print(v, "[%s] NULL\n", name); break;
    case OT_INTEGER: {
        SQInteger i = 0;
        sq_getinteger(v, -1, &i);
        print(v, "[%s] %d\n", name, static_cast<int>(i));
        break;
    }
    case OT_FLOAT: {
        SQFloat f = 0;
        sq_getfloat(v, -1, &f);
        // %.14g gives at most 14 significant digits, so 0.1 prints as 0.1 and not as its full
        // binary expansion.
        print(v, "[%s] %.14g\n", name, static_cast<double>(f));
        break;
    }
    case OT_USERPOINTER: print(v, "[%s] USERPOINTER\n", name); break;
    case OT_STRING: {
        const SQChar* s = nullptr;
        sq_getstring(v, -1, &s);
        print(v, "[%s] \"%s\"\n", name, s ? s : "");
        break;
    }
    case OT_TABLE: print(v, "[%s] TABLE\n", name); break;
    case OT_ARRAY: print(v, "[%s] ARRAY\n", name); break;
    case OT_CLOSURE: print(v, "[%s] CLOSURE\n", name); break;
    case OT_NATIVECLOSURE: print(v, "[%s] NATIVECLOSURE\n", name); break;
    case OT_GENERATOR: print(v, "[%s] GENERATOR\n", name); break;
    case OT_USERDATA: print(v, "[%s] USERDATA\n", name); break;
    case OT_THREAD: print(v, "[%s] THREAD\n", name); break;
    case OT_CLASS: print(v, "[%s] CLASS\n", name); break;
    case OT_INSTANCE: print(v, "[%s] INSTANCE\n", name); break;
    case OT_WEAKREF: print(v, "[%s] WEAKREF\n", name); break;
    case OT_BOOL: {
        SQBool b = SQFalse;
        sq_getbool(v, -1, &b);
        print(v, "[%s] %s\n", name, b ? "true" : "false");
        break;
    }
    default: break;
    }
}

// Locals of the 9 innermost frames only.
constexpr SQInteger LastLocalsLevel = 9;

// Uses the same level walk as PrintFrames, capped at LastLocalsLevel, so locals come from levels 1
// through 9 only.
void PrintLocals(HSQUIRRELVM v, SQPRINTFUNCTION print)
{
    SQStackInfos info{};
    for (SQInteger level = FirstScriptLevel; level <= LastLocalsLevel && SQ_SUCCEEDED(sq_stackinfos(v, level, &info));
         ++level) {
        const SQUnsignedInteger unsignedLevel = static_cast<SQUnsignedInteger>(level);
        SQUnsignedInteger seq = 0;
        // Each name sq_getlocal returns comes with that local's value pushed. Popping it after
        // printing keeps the stack balanced across the loop, and seq counts up until the frame has
        // no more locals.
        while (const SQChar* name = sq_getlocal(v, unsignedLevel, seq)) {
            ++seq;
            PrintLocal(v, print, name);
            sq_pop(v, 1);
        }
    }
}

// Parameter 2 is the thrown value. Only a string is shown as it is; a thrown table or integer
// prints as [unknown]. Returning 0 pushes no result. Without a print function nothing is reported,
// not even the call stack.
SQInteger RuntimeErrorHandler(HSQUIRRELVM v)
{
    SQPRINTFUNCTION print = sq_getprintfunc(v);
    if (!print)
        return 0;
    const SQChar* error = nullptr;
    if (sq_gettop(v) >= 2 && sq_gettype(v, 2) == OT_STRING && SQ_SUCCEEDED(sq_getstring(v, 2, &error)) && error)
        print(v, "\nAN ERROR HAS OCCURED [%s]\n", error);
    else
        print(v, "\nAN ERROR HAS OCCURED [unknown]\n");
    sqstd_printcallstack(v);
    return 0;
}

void CompilerErrorHandler(HSQUIRRELVM v, const SQChar* description, const SQChar* source, SQInteger line,
                          SQInteger column)
{
    SQPRINTFUNCTION print = sq_getprintfunc(v);
    if (!print)
        return;
    print(v, "%s line = (%d) column = (%d) : error %s\n", source ? source : "", static_cast<int>(line),
          static_cast<int>(column), description ? description : "");
}

} // namespace

// Does nothing without a print function; RuntimeErrorHandler ends every runtime report with this.
void sqstd_printcallstack(HSQUIRRELVM v)
{
    SQPRINTFUNCTION print = sq_getprintfunc(v);
    if (!print)
        return;
    print(v, "\nCALLSTACK\n");
    PrintFrames(v, print);
    print(v, "\nLOCALS\n");
    PrintLocals(v, print);
}

void sqstd_seterrorhandlers(HSQUIRRELVM v)
{
    sq_setcompilererrorhandler(v, CompilerErrorHandler);
    // The runtime handler has to be a closure on the stack, because sq_seterrorhandler takes it
    // from the top; the compiler handler is set directly as a C function.
    sq_newclosure(v, RuntimeErrorHandler, 0);
    sq_seterrorhandler(v);
}
