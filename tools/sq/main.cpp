// sq FILE [args]: runs a script file; the arguments are in the root array ARGS.
#include <Squirrel/squirrel.h>
#include <SquirrelStd/sqstdaux.h>
#include <SquirrelStd/sqstdblob.h>
#include <SquirrelStd/sqstdio.h>
#include <SquirrelStd/sqstdmath.h>
#include <SquirrelStd/sqstdstring.h>
#include <SquirrelStd/sqstdsystem.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

// Used as the script's print function, so script output goes to standard output unchanged.
static void printToStdout(HSQUIRRELVM, const SQChar* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

static void registerArguments(HSQUIRRELVM v, int argc, char** argv)
{
    // Stack after these pushes: root table, key "ARGS", new array; sq_arrayappend at -2 appends
    // the string on top to the array.
    sq_pushroottable(v);
    sq_pushstring(v, "ARGS", -1);
    sq_newarray(v, 0);
    // Starting at 2 skips the program name and the script path.
    for (int i = 2; i < argc; ++i) {
        sq_pushstring(v, argv[i], -1);
        sq_arrayappend(v, -2);
    }
    // Adds the array to the root table under "ARGS", consuming key and value; the pop then removes
    // the root table.
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
}

static void printLastError(HSQUIRRELVM v)
{
    // Pushes the error and then its string form, which the final pop removes together.
    sq_getlasterror(v);
    sq_tostring(v, -1);
    // If sq_getstring fails, the "unknown" text is printed.
    const SQChar* text = "unknown";
    sq_getstring(v, -1, &text);
    std::printf("Error [%s]\n", text);
    sq_pop(v, 2);
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: sq FILE [args]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::printf("Error [cannot open the file %s]\n", argv[1]);
        return 1;
    }
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    HSQUIRRELVM v = sq_open(1024);
    sq_setprintfunc(v, printToStdout);
    registerArguments(v, argc, argv);
    // The libraries register into the table on top, so the root table is pushed around these calls
    // and popped afterwards.
    sq_pushroottable(v);
    sqstd_register_bloblib(v);
    sqstd_register_iolib(v);
    sqstd_register_systemlib(v);
    sqstd_register_mathlib(v);
    sqstd_register_stringlib(v);
    sq_pop(v, 1);
    sqstd_seterrorhandlers(v);
    int status = 0;
    if (SQ_SUCCEEDED(sq_compilebuffer(v, source.data(), static_cast<SQInteger>(source.size()), argv[1], SQTrue))) {
        // The root table is the single argument, the call's "this".
        sq_pushroottable(v);
        // The top level may suspend the machine: the run then ends there.
        if (SQ_FAILED(sq_callsuspendable(v, 1, SQFalse, SQTrue))) {
            printLastError(v);
            status = 1;
        }
        // Removes the compiled closure, which the call leaves on the stack.
        sq_pop(v, 1);
    } else {
        printLastError(v);
        status = 1;
    }
    // Flushes before closing so that all printed output is written before the exit code is
    // returned.
    std::fflush(stdout);
    sq_close(v);
    return status;
}
