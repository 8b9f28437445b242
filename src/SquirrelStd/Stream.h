#pragma once

#include <cstddef>
#include <cstdint>

namespace sqstd {

// A byte stream with a read/write pointer: what the script classes "blob"
// and "file" share (readn, writen, readblob, writeblob, seek, tell, len, eos,
// flush work on any stream).
class Stream {
public:
    enum class Origin { Begin, Current, End };

    virtual ~Stream() = default;

    // Both return the number of bytes actually transferred.
    virtual size_t Read(void* buffer, size_t size) = 0;
    virtual size_t Write(const void* data, size_t size) = 0;

    // False (pointer unchanged) when the target lies outside the stream.
    virtual bool Seek(int64_t offset, Origin origin) = 0;
    virtual int64_t Tell() = 0;
    virtual int64_t Length() = 0;
    virtual bool AtEnd() = 0;
    virtual bool Flush() = 0;

    // False once the stream has nothing behind it (a closed file).
    virtual bool IsValid() const = 0;
};

} // namespace sqstd
