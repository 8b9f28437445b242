// The stream methods shared by the script classes "blob" and "file".
#include "StreamClass.h"

#include "ByteBuffer.h"
#include "NativeHelpers.h"

#include <SquirrelStd/sqstdblob.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace sqstd {

namespace {

// The address of this object, not its value, is the type tag. Being a distinct object, it cannot
// equal the blob or file tag.
const int g_streamTag = 0;
constexpr const SQChar* StreamClassKey = "std_stream";

// Set as the release hook by AttachStream, so the instance deletes its Stream when the VM frees
// the instance.
SQInteger ReleaseStream(SQUserPointer p, SQInteger)
{
    delete static_cast<Stream*>(p);
    return 1;
}

// Uses the base tag, so blob and file instances, whose classes derive from stream, are accepted
// too.
#define SQSTD_SELF_STREAM(v, name) SQSTD_SELF_STREAM_OF(v, Stream, name, StreamTypeTag())

bool ReadExactly(Stream& stream, void* buffer, size_t size)
{
    return stream.Read(buffer, size) == size;
}

bool WriteExactly(Stream& stream, const void* data, size_t size)
{
    return stream.Write(data, size) == size;
}

// Reads sizeof(Value) bytes in host byte order and widens them. Signed types sign-extend: a byte
// 0xFF read as 'c' gives -1, but read as 'b' gives 255.
template <typename Value>
SQInteger PushReadInteger(HSQUIRRELVM v, Stream& stream)
{
    Value value{};
    if (!ReadExactly(stream, &value, sizeof value))
        return sq_throwerror(v, "io error");
    sq_pushinteger(v, static_cast<SQInteger>(value));
    return 1;
}

template <typename Value>
SQInteger PushReadFloat(HSQUIRRELVM v, Stream& stream)
{
    Value value{};
    if (!ReadExactly(stream, &value, sizeof value))
        return sq_throwerror(v, "io error");
    sq_pushfloat(v, static_cast<SQFloat>(value));
    return 1;
}

// The format arrives as a character code, for example 'i' as the integer 105. 'l' reads a whole
// SQInteger.
SQInteger StreamReadn(HSQUIRRELVM v)
{
    SQSTD_SELF_STREAM(v, stream);
    SQInteger type = 0;
    if (!native::GetInteger(v, 2, type))
        return sq_throwerror(v, "invalid format");
    switch (type) {
    case 'l': return PushReadInteger<SQInteger>(v, *stream);
    case 'i': return PushReadInteger<int32_t>(v, *stream);
    case 's': return PushReadInteger<int16_t>(v, *stream);
    case 'w': return PushReadInteger<uint16_t>(v, *stream);
    case 'c': return PushReadInteger<int8_t>(v, *stream);
    case 'b': return PushReadInteger<uint8_t>(v, *stream);
    case 'f': return PushReadFloat<float>(v, *stream);
    case 'd': return PushReadFloat<double>(v, *stream);
    default: return sq_throwerror(v, "invalid format");
    }
}

template <typename Value>
SQInteger WriteInteger(HSQUIRRELVM v, Stream& stream)
{
    // Parameter 2 holds the value. writen(300, 'b') stores 300 & 0xFF = 44, a single byte.
    SQInteger n = 0;
    if (!native::GetInteger(v, 2, n))
        return sq_throwerror(v, "number expected");
    // Narrowing keeps the low bytes, as a two's-complement store would.
    const Value value = static_cast<Value>(static_cast<uint32_t>(n));
    if (!WriteExactly(stream, &value, sizeof value))
        return sq_throwerror(v, "io error");
    return 0;
}

template <typename Value>
SQInteger WriteFloat(HSQUIRRELVM v, Stream& stream)
{
    SQFloat f = 0;
    if (!native::GetFloat(v, 2, f))
        return sq_throwerror(v, "number expected");
    const Value value = static_cast<Value>(f);
    if (!WriteExactly(stream, &value, sizeof value))
        return sq_throwerror(v, "io error");
    return 0;
}

SQInteger StreamWriten(HSQUIRRELVM v)
{
    SQSTD_SELF_STREAM(v, stream);
    SQInteger type = 0;
    // Unlike readn, the format is in parameter 3, after the value to write.
    if (!native::GetInteger(v, 3, type))
        return sq_throwerror(v, "invalid format");
    switch (type) {
    case 'l': return WriteInteger<SQInteger>(v, *stream);
    case 'i': return WriteInteger<int32_t>(v, *stream);
    case 's': return WriteInteger<int16_t>(v, *stream);
    case 'w': return WriteInteger<uint16_t>(v, *stream);
    case 'c': return WriteInteger<int8_t>(v, *stream);
    case 'b': return WriteInteger<uint8_t>(v, *stream);
    case 'f': return WriteFloat<float>(v, *stream);
    case 'd': return WriteFloat<double>(v, *stream);
    default: return sq_throwerror(v, "invalid format");
    }
}

// Reads up to the requested count, capped at ByteBuffer::MaxSize, in 64 KiB chunks so that a huge
// request allocates only as data actually arrives. With 100000 requested and 70000 bytes left, the
// first step reads 65536 in full, the second asks for 34464 and gets 4464, and the blob holds
// 70000.
SQInteger StreamReadblob(HSQUIRRELVM v)
{
    SQSTD_SELF_STREAM(v, stream);
    SQInteger requested = 0;
    if (!native::GetInteger(v, 2, requested) || requested <= 0)
        return sq_throwerror(v, "no data left to read");
    const size_t wanted = std::min(static_cast<size_t>(requested), ByteBuffer::MaxSize);
    std::vector<uint8_t> bytes;
    constexpr size_t Chunk = 64 * 1024;
    while (bytes.size() < wanted) {
        const size_t before = bytes.size();
        const size_t step = std::min(Chunk, wanted - before);
        bytes.resize(before + step);
        const size_t got = stream->Read(bytes.data() + before, step);
        // Trims to what Read returned, so bytes.size() counts only real data and a short read ends
        // the loop.
        bytes.resize(before + got);
        if (got < step)
            break;
    }
    // Nothing read means the stream was already at its end; that is an error, not an empty blob.
    if (bytes.empty())
        return sq_throwerror(v, "no data left to read");
    // The new blob is pushed onto the stack as the result and is filled afterwards through its
    // data pointer.
    SQUserPointer payload = sqstd_createblob(v, static_cast<SQInteger>(bytes.size()));
    if (!payload)
        return sq_throwerror(v, "cannot create the blob");
    if (!bytes.empty())
        std::memcpy(payload, bytes.data(), bytes.size());
    return 1;
}

SQInteger StreamWriteblob(HSQUIRRELVM v)
{
    SQSTD_SELF_STREAM(v, stream);
    SQUserPointer data = nullptr;
    if (SQ_FAILED(sqstd_getblob(v, 2, &data)))
        return sq_throwerror(v, "invalid parameter");
    const SQInteger size = sqstd_getblobsize(v, 2);
    // An empty blob writes nothing and succeeds.
    if (size > 0 && !WriteExactly(*stream, data, static_cast<size_t>(size)))
        return sq_throwerror(v, "io error");
    return 0;
}

SQInteger StreamSeek(HSQUIRRELVM v)
{
    SQSTD_SELF_STREAM(v, stream);
    SQInteger offset = 0;
    if (!native::GetInteger(v, 2, offset))
        return sq_throwerror(v, "invalid offset");
    // 'b' is the default because seek accepts a call without an origin (nparamscheck -2).
    SQInteger originCode = 'b';
    if (sq_gettop(v) >= 3 && !native::GetInteger(v, 3, originCode))
        return sq_throwerror(v, "invalid origin");
    Stream::Origin origin = Stream::Origin::Begin;
    switch (originCode) {
    case 'b': origin = Stream::Origin::Begin; break;
    case 'c': origin = Stream::Origin::Current; break;
    case 'e': origin = Stream::Origin::End; break;
    default: return sq_throwerror(v, "invalid origin");
    }
    // A target outside the stream is no error: seek answers -1 and leaves
    // the pointer where it was, 0 when it moved.
    sq_pushinteger(v, stream->Seek(offset, origin) ? 0 : -1);
    return 1;
}

SQInteger StreamTell(HSQUIRRELVM v)
{
    SQSTD_SELF_STREAM(v, stream);
    sq_pushinteger(v, static_cast<SQInteger>(stream->Tell()));
    return 1;
}

SQInteger StreamLen(HSQUIRRELVM v)
{
    SQSTD_SELF_STREAM(v, stream);
    sq_pushinteger(v, static_cast<SQInteger>(stream->Length()));
    return 1;
}

// eos and flush answer a non-null value for yes and null for no.
SQInteger PushYesOrNull(HSQUIRRELVM v, bool yes)
{
    // PushYesOrNull pushes the integer 1 for yes.
    if (yes)
        sq_pushinteger(v, 1);
    else
        sq_pushnull(v);
    return 1;
}

SQInteger StreamEos(HSQUIRRELVM v)
{
    SQSTD_SELF_STREAM(v, stream);
    return PushYesOrNull(v, stream->AtEnd());
}

SQInteger StreamFlush(HSQUIRRELVM v)
{
    SQSTD_SELF_STREAM(v, stream);
    return PushYesOrNull(v, stream->Flush());
}

// A negative nparamscheck means at least that many parameters; seek takes an offset and an
// optional origin.
const SQRegFunction g_streamMethods[] = {
    {"readblob", StreamReadblob, 2, "xn"},
    {"readn", StreamReadn, 2, "xn"},
    {"writeblob", StreamWriteblob, 2, "xx"},
    {"writen", StreamWriten, 3, "xnn"},
    {"seek", StreamSeek, -2, "xnn"},
    {"tell", StreamTell, 1, "x"},
    {"len", StreamLen, 1, "x"},
    {"eos", StreamEos, 1, "x"},
    {"flush", StreamFlush, 1, "x"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

SQUserPointer StreamTypeTag()
{
    return const_cast<int*>(&g_streamTag);
}

// On first use, builds a base-less class and stores a copy in the registry. Later calls push the
// stored class. Either way the class is left on top of the stack for the caller.
void PushStreamClass(HSQUIRRELVM v)
{
    native::PushRegistryValue(v, StreamClassKey);
    // On first use the registry gives something other than a class, which is popped before
    // building.
    if (sq_gettype(v, -1) == OT_CLASS)
        return;
    sq_pop(v, 1);
    sq_newclass(v, SQFalse);
    sq_settypetag(v, -1, StreamTypeTag());
    native::RegisterFunctions(v, g_streamMethods, true);
    // Duplicated so that one copy is stored while the other stays on the stack for the caller.
    sq_push(v, -1);
    native::StoreRegistryValue(v, StreamClassKey);
}

Stream* SelfStream(HSQUIRRELVM v, SQUserPointer typetag, const char*& error)
{
    SQUserPointer up = nullptr;
    // Checking OT_INSTANCE first gives any non-instance 'this' the same "invalid type tag" error.
    if (sq_gettype(v, 1) != OT_INSTANCE || SQ_FAILED(sq_getinstanceup(v, 1, &up, typetag))) {
        error = "invalid type tag";
        return nullptr;
    }
    Stream* stream = static_cast<Stream*>(up);
    // A null pointer means no constructor has attached a stream yet.
    if (!stream || !stream->IsValid()) {
        error = "the stream is invalid";
        return nullptr;
    }
    return stream;
}

void AttachStream(HSQUIRRELVM v, SQInteger idx, Stream* stream)
{
    // Sets no check on an existing pointer, which would simply be replaced; the constructors call
    // HasStream first for that reason.
    sq_setinstanceup(v, idx, stream);
    sq_setreleasehook(v, idx, ReleaseStream);
}

bool HasStream(HSQUIRRELVM v, SQInteger idx)
{
    SQUserPointer up = nullptr;
    // A null typetag accepts an instance of any class; only a non-null pointer counts as a stream.
    return SQ_SUCCEEDED(sq_getinstanceup(v, idx, &up, nullptr)) && up != nullptr;
}

} // namespace sqstd
