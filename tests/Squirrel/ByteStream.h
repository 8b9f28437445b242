// A compiled closure's bytes in memory, written and read through the
// machine's stream callbacks (sq_writeclosure / sq_readclosure).
#pragma once

#include <Squirrel/squirrel.h>

#include <algorithm>
#include <cstring>
#include <string>

struct ByteStream {
    std::string bytes;
    size_t readPos = 0;
};

inline SQInteger writeBytes(SQUserPointer up, SQUserPointer data, SQInteger size)
{
    static_cast<ByteStream*>(up)->bytes.append(static_cast<const char*>(data), static_cast<size_t>(size));
    return size;
}

inline SQInteger readBytes(SQUserPointer up, SQUserPointer data, SQInteger size)
{
    auto* s = static_cast<ByteStream*>(up);
    size_t n = std::min(static_cast<size_t>(size), s->bytes.size() - s->readPos);
    std::memcpy(data, s->bytes.data() + s->readPos, n);
    s->readPos += n;
    return static_cast<SQInteger>(n);
}
