// Blob library of the script machine: binary buffers for scripts ("blob"
// class, castf2i, casti2f, swap2, swap4, swapfloat) and their native access.
#pragma once

#include <Squirrel/squirrel.h>

// Creates a blob of size bytes (zero-filled), pushes it and returns its
// payload; null (nothing pushed) when the blob cannot be made.
SQUserPointer sqstd_createblob(HSQUIRRELVM v, SQInteger size);

// The payload of the blob at idx. The pointer stays valid until the blob is
// resized or written past its end.
SQRESULT sqstd_getblob(HSQUIRRELVM v, SQInteger idx, SQUserPointer* ptr);

// The size in bytes of the blob at idx, or -1 when idx holds no blob.
SQInteger sqstd_getblobsize(HSQUIRRELVM v, SQInteger idx);

// Registers the blob library into the table on top of the stack.
SQRESULT sqstd_register_bloblib(HSQUIRRELVM v);
