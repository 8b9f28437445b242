// System library of the script machine: getenv, system, clock, time, date,
// remove, rename.
#pragma once

#include <Squirrel/squirrel.h>

// Registers the system library into the table on top of the stack.
SQRESULT sqstd_register_systemlib(HSQUIRRELVM v);
