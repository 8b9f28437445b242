// Standard error reporting of the script machine, written through the
// machine's print function.
#pragma once

#include <Squirrel/squirrel.h>

// Installs the standard compiler error handler and run-time error handler.
void sqstd_seterrorhandlers(HSQUIRRELVM v);

// Prints the call stack of the running scripts and their local variables.
void sqstd_printcallstack(HSQUIRRELVM v);
