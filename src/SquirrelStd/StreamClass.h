#pragma once

#include "Stream.h"

#include <Squirrel/squirrel.h>

// The script class shared by "blob" and "file": it holds the stream methods
// (readblob, readn, writeblob, writen, seek, tell, len, eos, flush). Each
// instance of a derived class points at a heap Stream that it owns.
namespace sqstd {

SQUserPointer StreamTypeTag();

// Pushes the stream class, creating it (kept in the registry) on first use.
void PushStreamClass(HSQUIRRELVM v);

// The stream behind 'this' of a native method; null when it has none.
Stream* SelfStream(HSQUIRRELVM v);

// Gives an instance (at idx) its stream; the instance deletes it when it dies.
void AttachStream(HSQUIRRELVM v, SQInteger idx, Stream* stream);

// True when the instance at idx already has a stream (a constructor called
// twice must not replace it).
bool HasStream(HSQUIRRELVM v, SQInteger idx);

} // namespace sqstd
