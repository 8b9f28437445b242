// The blob library: the script class "blob" (a ByteBuffer stream) and the
// global byte-order and bit-cast functions.
#include <SquirrelStd/sqstdblob.h>

#include "ByteBuffer.h"
#include "NativeHelpers.h"
#include "StreamClass.h"

#include <bit>
#include <cstring>

namespace {

using sqstd::ByteBuffer;

const int g_blobTag = 0;
constexpr const SQChar* BlobClassKey = "std_blob";

SQUserPointer BlobTypeTag()
{
    return const_cast<int*>(&g_blobTag);
}

// The buffer behind the blob instance at idx, or null.
ByteBuffer* BlobAt(HSQUIRRELVM v, SQInteger idx)
{
    SQUserPointer up = nullptr;
    if (SQ_FAILED(sq_getinstanceup(v, idx, &up, BlobTypeTag())) || !up)
        return nullptr;
    return static_cast<ByteBuffer*>(static_cast<sqstd::Stream*>(up));
}

#define SQSTD_SELF_BLOB(v, name) SQSTD_SELF_STREAM_OF(v, ByteBuffer, name, BlobTypeTag())

SQInteger BlobConstructor(HSQUIRRELVM v)
{
    SQInteger size = 0;
    if (sq_gettop(v) >= 2)
        sqstd::native::GetInteger(v, 2, size);
    if (size < 0)
        return sq_throwerror(v, "cannot create blob with negative size");
    if (static_cast<size_t>(size) > ByteBuffer::MaxSize)
        return sq_throwerror(v, "invalid blob size");
    if (!sqstd::native::IsInstanceOf(v, 1, BlobTypeTag()))
        return sq_throwerror(v, "the blob constructor needs a blob instance");
    if (sqstd::HasStream(v, 1))
        return sq_throwerror(v, "the blob is already constructed");
    sqstd::AttachStream(v, 1, new ByteBuffer(static_cast<size_t>(size)));
    return 0;
}

// As in the reference library, resize only ever shortens what a script sees:
// a larger size leaves the length as it is (writes lengthen a blob).
SQInteger BlobResize(HSQUIRRELVM v)
{
    SQSTD_SELF_BLOB(v, blob);
    SQInteger size = 0;
    sqstd::native::GetInteger(v, 2, size);
    if (size < 0)
        return sq_throwerror(v, "resize failed");
    if (static_cast<size_t>(size) < blob->Size())
        blob->Resize(static_cast<size_t>(size));
    return 0;
}

SQInteger BlobSwap2(HSQUIRRELVM v)
{
    SQSTD_SELF_BLOB(v, blob);
    blob->SwapPairs();
    return 0;
}

SQInteger BlobSwap4(HSQUIRRELVM v)
{
    SQSTD_SELF_BLOB(v, blob);
    blob->SwapQuads();
    return 0;
}

// The byte index in parameter 2 (a number; floats are truncated) when it
// lies inside the blob.
bool GetByteIndex(HSQUIRRELVM v, const ByteBuffer& blob, size_t& out)
{
    SQInteger index = 0;
    if (!sqstd::native::GetInteger(v, 2, index) || index < 0 || static_cast<size_t>(index) >= blob.Size())
        return false;
    out = static_cast<size_t>(index);
    return true;
}

// A bad index, or a value that is no number, is the machine's own error for a
// missing index.
SQInteger ThrowMissingIndex(HSQUIRRELVM v)
{
    return sqstd::native::Throw(v, "the index '" + sqstd::native::DescribeValue(v, 2) + "' does not exist");
}

SQInteger BlobSet(HSQUIRRELVM v)
{
    SQSTD_SELF_BLOB(v, blob);
    size_t index = 0;
    SQInteger value = 0;
    if (!GetByteIndex(v, *blob, index) || !sqstd::native::GetInteger(v, 3, value))
        return ThrowMissingIndex(v);
    blob->Data()[index] = static_cast<uint8_t>(static_cast<uint32_t>(value) & 0xff);
    sq_push(v, 3);
    return 1;
}

SQInteger BlobGet(HSQUIRRELVM v)
{
    SQSTD_SELF_BLOB(v, blob);
    size_t index = 0;
    if (!GetByteIndex(v, *blob, index))
        return ThrowMissingIndex(v);
    sq_pushinteger(v, blob->Data()[index]);
    return 1;
}

// foreach over a blob walks its byte indexes.
SQInteger BlobNexti(HSQUIRRELVM v)
{
    SQSTD_SELF_BLOB(v, blob);
    if (sq_gettype(v, 2) == OT_NULL) {
        if (blob->Size() == 0)
            sq_pushnull(v);
        else
            sq_pushinteger(v, 0);
        return 1;
    }
    SQInteger previous = 0;
    if (sq_gettype(v, 2) != OT_INTEGER || SQ_FAILED(sq_getinteger(v, 2, &previous)))
        return sq_throwerror(v, "internal error (_nexti) wrong argument type");
    if (previous >= 0 && static_cast<size_t>(previous) + 1 < blob->Size())
        sq_pushinteger(v, previous + 1);
    else
        sq_pushnull(v);
    return 1;
}

SQInteger BlobTypeof(HSQUIRRELVM v)
{
    sq_pushstring(v, "blob", -1);
    return 1;
}

// A clone gets a buffer of its own with the same bytes and pointer.
SQInteger BlobCloned(HSQUIRRELVM v)
{
    ByteBuffer* original = BlobAt(v, 2);
    if (!original || !sqstd::native::IsInstanceOf(v, 1, BlobTypeTag()))
        return sq_throwerror(v, "invalid blob");
    // A fresh clone has no buffer or shares the original's; anything else
    // is a blob of its own that must not be dropped.
    ByteBuffer* current = BlobAt(v, 1);
    if (current && current != original)
        return sq_throwerror(v, "the blob is already constructed");
    auto* copy = new ByteBuffer(*original);
    sqstd::AttachStream(v, 1, copy);
    return 0;
}

const SQRegFunction g_blobMethods[] = {
    {"constructor", BlobConstructor, -1, "xn"},
    {"resize", BlobResize, 2, "xn"},
    {"swap2", BlobSwap2, 1, "x"},
    {"swap4", BlobSwap4, 1, "x"},
    {"_set", BlobSet, 3, "x.."},
    {"_get", BlobGet, 2, "x."},
    {"_nexti", BlobNexti, 2, "x."},
    {"_typeof", BlobTypeof, 1, "x"},
    {"_cloned", BlobCloned, 2, "xx"},
    {nullptr, nullptr, 0, nullptr},
};

SQInteger CastFloatToInteger(HSQUIRRELVM v)
{
    SQFloat f = 0;
    sqstd::native::GetFloat(v, 2, f);
    sq_pushinteger(v, std::bit_cast<SQInteger>(f));
    return 1;
}

SQInteger CastIntegerToFloat(HSQUIRRELVM v)
{
    SQInteger i = 0;
    sqstd::native::GetInteger(v, 2, i);
    sq_pushfloat(v, std::bit_cast<SQFloat>(i));
    return 1;
}

uint16_t SwapBytes16(uint16_t value)
{
    return static_cast<uint16_t>((value >> 8) | (value << 8));
}

uint32_t SwapBytes32(uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0xff00u) | ((value << 8) & 0xff0000u) | (value << 24);
}

SQInteger Swap2(HSQUIRRELVM v)
{
    SQInteger i = 0;
    sqstd::native::GetInteger(v, 2, i);
    // The low 16 bits with their bytes swapped, read unsigned.
    const uint16_t swapped = SwapBytes16(static_cast<uint16_t>(static_cast<uint32_t>(i)));
    sq_pushinteger(v, static_cast<SQInteger>(swapped));
    return 1;
}

SQInteger Swap4(HSQUIRRELVM v)
{
    SQInteger i = 0;
    sqstd::native::GetInteger(v, 2, i);
    sq_pushinteger(v, static_cast<SQInteger>(SwapBytes32(static_cast<uint32_t>(i))));
    return 1;
}

SQInteger SwapFloat(HSQUIRRELVM v)
{
    SQFloat f = 0;
    sqstd::native::GetFloat(v, 2, f);
    sq_pushfloat(v, std::bit_cast<SQFloat>(SwapBytes32(std::bit_cast<uint32_t>(f))));
    return 1;
}

const SQRegFunction g_blobFunctions[] = {
    {"castf2i", CastFloatToInteger, 2, ".n"},
    {"casti2f", CastIntegerToFloat, 2, ".n"},
    {"swap2", Swap2, 2, ".n"},
    {"swap4", Swap4, 2, ".n"},
    {"swapfloat", SwapFloat, 2, ".n"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

SQUserPointer sqstd_createblob(HSQUIRRELVM v, SQInteger size)
{
    sq_pushinteger(v, size);
    if (!sqstd::native::ConstructRegistryClass(v, BlobClassKey, 1))
        return nullptr;
    ByteBuffer* blob = BlobAt(v, -1);
    if (!blob) {
        sq_pop(v, 1);
        return nullptr;
    }
    return blob->Data();
}

SQRESULT sqstd_getblob(HSQUIRRELVM v, SQInteger idx, SQUserPointer* ptr)
{
    ByteBuffer* blob = BlobAt(v, idx);
    if (!blob)
        return sq_throwerror(v, "invalid type tag");
    *ptr = blob->Data();
    return SQ_OK;
}

SQInteger sqstd_getblobsize(HSQUIRRELVM v, SQInteger idx)
{
    ByteBuffer* blob = BlobAt(v, idx);
    return blob ? static_cast<SQInteger>(blob->Size()) : -1;
}

SQRESULT sqstd_register_bloblib(HSQUIRRELVM v)
{
    sq_pushstring(v, "blob", -1);
    sqstd::PushStreamClass(v);
    sq_newclass(v, SQTrue);
    sq_settypetag(v, -1, BlobTypeTag());
    sqstd::native::RegisterFunctions(v, g_blobMethods, true);
    sq_push(v, -1);
    sqstd::native::StoreRegistryValue(v, BlobClassKey);
    sq_createslot(v, -3);
    sqstd::native::RegisterFunctions(v, g_blobFunctions, false);
    return SQ_OK;
}
