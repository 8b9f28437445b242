// Math library of the script machine: the C runtime's mathematical functions,
// rand and srand, PI and RAND_MAX.
#pragma once

#include <Squirrel/squirrel.h>

// Registers the math library into the table on top of the stack.
SQRESULT sqstd_register_mathlib(HSQUIRRELVM v);

// Installs the generator behind the script functions rand (which must return
// 0..32767, RAND_MAX) and srand. Passing null for either restores the
// library's own linear congruential generator.
void sqstd_setrandomsource(SQInteger (*rand)(), void (*srand)(SQUnsignedInteger));
