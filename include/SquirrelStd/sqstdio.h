// Input/output library of the script machine: the "file" class, the
// standard streams, dofile, loadfile and writeclosuretofile, and the file
// loader the host uses for script files.
#pragma once

#include <Squirrel/squirrel.h>

// A C runtime file handle (FILE*) as the library hands it around.
typedef void* SQFILE;

// Creates a "file" object on an open handle and pushes it; the handle is
// closed with the object when own is true.
SQRESULT sqstd_createfile(HSQUIRRELVM v, SQFILE file, SQBool own);

// The handle of the file object at idx.
SQRESULT sqstd_getfile(HSQUIRRELVM v, SQInteger idx, SQFILE* file);

// Compiles the script file at exactly this path (or loads it, when it holds
// serialised bytecode) and pushes the resulting closure. The path is the
// source name of the compiled code. A leading UTF-8 byte order mark is
// skipped. With printerror the compiler error handler reports syntax errors.
SQRESULT sqstd_loadfile(HSQUIRRELVM v, const SQChar* filename, SQBool printerror);

// Loads the file as sqstd_loadfile does and calls it with the table on top of
// the stack as 'this' (which stays on the stack); with retval the script's
// return value is pushed.
SQRESULT sqstd_dofile(HSQUIRRELVM v, const SQChar* filename, SQBool retval, SQBool printerror);

// Serialises the closure on top of the stack into the file (overwritten).
SQRESULT sqstd_writeclosuretofile(HSQUIRRELVM v, const SQChar* filename);

// Registers the io library into the table on top of the stack. The blob
// library should be registered too (readblob and writeblob use blobs).
SQRESULT sqstd_register_iolib(HSQUIRRELVM v);
