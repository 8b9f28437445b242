// Compiled closures to and from a byte stream (sq_writeclosure and
// sq_readclosure).
//
// The stream starts with the bytes "SQVM", a format version and the sizes of
// the value types, then holds the function prototype tree and the closure's
// default parameter values (numbers, strings, bools, null). Reading checks
// every count, index, register and jump against the function it belongs to,
// so that a damaged or hostile stream ends in an error, never in a machine
// that reads outside its frames or code.
#pragma once

#include "SqObject.h"

#include <string>

// Writes the prototype of closure c and its default parameter values; fails
// (message in error) when the closure holds free variable values, a default
// value that is not a number, string, bool or null, or the write fails.
bool sqWriteClosure(SQSharedState* ss, const SQObjectPtr& closure, SQWRITEFUNC write, SQUserPointer up,
                    std::string& error);

// Reads a stream written by sqWriteClosure into a new closure.
bool sqReadClosure(SQSharedState* ss, SQREADFUNC read, SQUserPointer up, SQObjectPtr& closure, std::string& error);

// Checks that the instructions of p only name registers, literals, nested
// functions and jump targets that p has; sets error otherwise.
bool sqValidateCode(const struct SQFunctionProto& p, std::string& error);
