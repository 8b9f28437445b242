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

// The stream behind 'this' of a native method, for an instance of the class
// tagged typetag (or of a class derived from it). Null with the script error
// text in error when 'this' is no such instance ("invalid type tag") or has
// no open stream ("the stream is invalid").
Stream* SelfStream(HSQUIRRELVM v, SQUserPointer typetag, const char*& error);

// Declares name as the stream of 'this' of the class tagged typetag, or
// returns the script error from the native function.
#define SQSTD_SELF_STREAM_OF(v, Type, name, typetag)                                     \
    Type* name = nullptr;                                                               \
    {                                                                                   \
        const char* selfError = nullptr;                                                \
        name = static_cast<Type*>(::sqstd::SelfStream(v, typetag, selfError));          \
        if (!name)                                                                      \
            return sq_throwerror(v, selfError);                                         \
    }

// Gives an instance (at idx) its stream; the instance deletes it when it dies.
void AttachStream(HSQUIRRELVM v, SQInteger idx, Stream* stream);

// True when the instance at idx already has a stream (a constructor called
// twice must not replace it).
bool HasStream(HSQUIRRELVM v, SQInteger idx);

} // namespace sqstd
