// The io library: the script class "file", the standard streams, and the
// loading, running and serialising of script files.
#include <SquirrelStd/sqstdio.h>

#include "FileStream.h"
#include "NativeHelpers.h"
#include "StreamClass.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using sqstd::FileStream;

const int g_fileTag = 0;
constexpr const SQChar* FileClassKey = "std_file";

// Files of serialised closures begin with this tag; no text script can (0xFA
// never starts a UTF-8 character).
constexpr unsigned char BytecodeTag[2] = {0xFA, 0xFA};
constexpr unsigned char Utf8ByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

SQUserPointer FileTypeTag()
{
    return const_cast<int*>(&g_fileTag);
}

FileStream* FileAt(HSQUIRRELVM v, SQInteger idx)
{
    SQUserPointer up = nullptr;
    if (SQ_FAILED(sq_getinstanceup(v, idx, &up, FileTypeTag())) || !up)
        return nullptr;
    return static_cast<FileStream*>(static_cast<sqstd::Stream*>(up));
}

SQInteger OpenNamedFile(HSQUIRRELVM v)
{
    std::string_view path;
    std::string_view mode;
    sqstd::native::GetString(v, 2, path);
    sqstd::native::GetString(v, 3, mode);
    // A mode the C library does not know is a file that cannot be opened.
    std::FILE* handle = FileStream::OpenFile(std::string(path), std::string(mode));
    if (!handle)
        return sq_throwerror(v, "cannot open file");
    sqstd::AttachStream(v, 1, new FileStream(handle, true));
    return 0;
}

// A host's file handle; the file is closed with the object unless the third
// argument is null or false.
SQInteger WrapHandle(HSQUIRRELVM v)
{
    SQUserPointer handle = nullptr;
    if (SQ_FAILED(sq_getuserpointer(v, 2, &handle)) || !handle)
        return sq_throwerror(v, "wrong parameter");
    SQBool own = SQFalse;
    sq_tobool(v, 3, &own);
    sqstd::AttachStream(v, 1, new FileStream(static_cast<std::FILE*>(handle), own != SQFalse));
    return 0;
}

SQInteger FileConstructor(HSQUIRRELVM v)
{
    if (!sqstd::native::IsInstanceOf(v, 1, FileTypeTag()))
        return sq_throwerror(v, "the file constructor needs a file instance");
    if (sqstd::HasStream(v, 1))
        return sq_throwerror(v, "the file is already constructed");
    if (sq_gettype(v, 2) == OT_STRING && sq_gettype(v, 3) == OT_STRING)
        return OpenNamedFile(v);
    if (sq_gettype(v, 2) == OT_USERPOINTER)
        return WrapHandle(v);
    return sq_throwerror(v, "wrong parameter");
}

SQInteger FileTypeof(HSQUIRRELVM v)
{
    sq_pushstring(v, "file", -1);
    return 1;
}

const SQRegFunction g_fileMethods[] = {
    {"constructor", FileConstructor, 3, "x"},
    {"_typeof", FileTypeof, 1, "x"},
    {nullptr, nullptr, 0, nullptr},
};

// The whole content of a file, or false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& out)
{
    std::FILE* handle = FileStream::OpenFile(path, "rb");
    if (!handle)
        return false;
    unsigned char chunk[16 * 1024];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, handle)) > 0)
        out.insert(out.end(), chunk, chunk + got);
    const bool failed = std::ferror(handle) != 0;
    std::fclose(handle);
    return !failed;
}

struct MemoryReader {
    const unsigned char* data;
    size_t size;
    size_t position;
};

SQInteger ReadFromMemory(SQUserPointer user, SQUserPointer buffer, SQInteger size)
{
    auto* reader = static_cast<MemoryReader*>(user);
    if (size <= 0)
        return 0;
    const size_t left = reader->size - reader->position;
    const size_t count = static_cast<size_t>(size) < left ? static_cast<size_t>(size) : left;
    std::copy(reader->data + reader->position, reader->data + reader->position + count,
              static_cast<unsigned char*>(buffer));
    reader->position += count;
    return static_cast<SQInteger>(count);
}

SQInteger WriteToFile(SQUserPointer user, SQUserPointer data, SQInteger size)
{
    if (size <= 0)
        return 0;
    return static_cast<SQInteger>(std::fwrite(data, 1, static_cast<size_t>(size), static_cast<std::FILE*>(user)));
}

bool StartsWith(const std::vector<unsigned char>& bytes, const unsigned char* prefix, size_t size)
{
    return bytes.size() >= size && std::equal(prefix, prefix + size, bytes.begin());
}

SQBool OptionalFlag(HSQUIRRELVM v, SQInteger idx)
{
    SQBool flag = SQFalse;
    if (sq_gettop(v) >= idx)
        sq_tobool(v, idx, &flag);
    return flag;
}

SQInteger ScriptLoadFile(HSQUIRRELVM v)
{
    std::string_view path;
    if (!sqstd::native::GetString(v, 2, path))
        return sq_throwerror(v, "invalid parameter: a path is expected");
    if (SQ_FAILED(sqstd_loadfile(v, std::string(path).c_str(), OptionalFlag(v, 3))))
        return SQ_ERROR;
    return 1;
}

// Loads and runs a file with the table on top of the stack as 'this'.
// raiseError decides whether the error handler reports a run-time error here.
SQRESULT RunFile(HSQUIRRELVM v, const SQChar* filename, SQBool retval, SQBool printerror, SQBool raiseError)
{
    if (SQ_FAILED(sqstd_loadfile(v, filename, printerror)))
        return SQ_ERROR;
    sq_push(v, -2);
    if (SQ_FAILED(sq_call(v, 1, retval, raiseError))) {
        sq_pop(v, 1);
        return SQ_ERROR;
    }
    if (retval)
        sq_remove(v, -2);
    else
        sq_pop(v, 1);
    return SQ_OK;
}

// The script's dofile lets a run-time error travel on to the calling script,
// which may catch it; only an uncaught error reaches the error handler, and
// then once.
SQInteger ScriptDoFile(HSQUIRRELVM v)
{
    std::string_view path;
    if (!sqstd::native::GetString(v, 2, path))
        return sq_throwerror(v, "invalid parameter: a path is expected");
    const SQBool printError = OptionalFlag(v, 3);
    sq_push(v, 1);
    if (SQ_FAILED(RunFile(v, std::string(path).c_str(), SQTrue, printError, SQFalse)))
        return SQ_ERROR;
    return 1;
}

SQInteger ScriptWriteClosureToFile(HSQUIRRELVM v)
{
    std::string_view path;
    if (!sqstd::native::GetString(v, 2, path))
        return sq_throwerror(v, "invalid parameter: a path is expected");
    sq_push(v, 3);
    if (SQ_FAILED(sqstd_writeclosuretofile(v, std::string(path).c_str())))
        return SQ_ERROR;
    return 0;
}

const SQRegFunction g_ioFunctions[] = {
    {"loadfile", ScriptLoadFile, -2, ".sb"},
    {"dofile", ScriptDoFile, -2, ".sb"},
    {"writeclosuretofile", ScriptWriteClosureToFile, 3, ".sc"},
    {nullptr, nullptr, 0, nullptr},
};

void RegisterStandardStream(HSQUIRRELVM v, const SQChar* name, std::FILE* handle)
{
    sq_pushstring(v, name, -1);
    if (SQ_SUCCEEDED(sqstd_createfile(v, handle, SQFalse)))
        sq_createslot(v, -3);
    else
        sq_pop(v, 1);
}

} // namespace

SQRESULT sqstd_createfile(HSQUIRRELVM v, SQFILE file, SQBool own)
{
    sq_pushuserpointer(v, file);
    sq_pushbool(v, own);
    if (!sqstd::native::ConstructRegistryClass(v, FileClassKey, 2))
        return sq_throwerror(v, "cannot create the file object");
    return SQ_OK;
}

SQRESULT sqstd_getfile(HSQUIRRELVM v, SQInteger idx, SQFILE* file)
{
    FileStream* stream = FileAt(v, idx);
    if (!stream)
        return sq_throwerror(v, "invalid type tag");
    *file = stream->Handle();
    return SQ_OK;
}

SQRESULT sqstd_loadfile(HSQUIRRELVM v, const SQChar* filename, SQBool printerror)
{
    if (!filename)
        return sq_throwerror(v, "cannot open the file");
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(filename, bytes))
        return sq_throwerror(v, "cannot open the file");
    if (StartsWith(bytes, BytecodeTag, sizeof BytecodeTag)) {
        // Files written by sqstd_writeclosuretofile carry the tag in front of
        // the machine's own stream; a bare stream that happens to begin with
        // the same bytes is read whole.
        MemoryReader tagged{bytes.data(), bytes.size(), sizeof BytecodeTag};
        if (SQ_SUCCEEDED(sq_readclosure(v, ReadFromMemory, &tagged)))
            return SQ_OK;
        MemoryReader bare{bytes.data(), bytes.size(), 0};
        return sq_readclosure(v, ReadFromMemory, &bare);
    }
    // A file that begins like a UTF-8 byte order mark must be one.
    size_t start = 0;
    if (StartsWith(bytes, Utf8ByteOrderMark, 2)) {
        if (bytes.size() < sizeof Utf8ByteOrderMark)
            return sq_throwerror(v, "io error");
        if (bytes[2] != Utf8ByteOrderMark[2])
            return sq_throwerror(v, "Unrecognozed ecoding");
        start = sizeof Utf8ByteOrderMark;
    }
    const auto* text = reinterpret_cast<const SQChar*>(bytes.data() + start);
    return sq_compilebuffer(v, text, static_cast<SQInteger>(bytes.size() - start), filename, printerror);
}

SQRESULT sqstd_dofile(HSQUIRRELVM v, const SQChar* filename, SQBool retval, SQBool printerror)
{
    return RunFile(v, filename, retval, printerror, SQTrue);
}

SQRESULT sqstd_writeclosuretofile(HSQUIRRELVM v, const SQChar* filename)
{
    if (!filename)
        return sq_throwerror(v, "cannot open the file");
    if (sq_gettype(v, -1) != OT_CLOSURE)
        return sqstd::native::Throw(v, std::string("wrong argument type, expected 'function' got '") +
                                           sqstd::native::TypeName(v, -1) + "'");
    std::FILE* handle = FileStream::OpenFile(filename, "wb");
    if (!handle)
        return sq_throwerror(v, "cannot open the file");
    const bool tagged = std::fwrite(BytecodeTag, 1, sizeof BytecodeTag, handle) == sizeof BytecodeTag;
    const SQRESULT result = tagged ? sq_writeclosure(v, WriteToFile, handle) : SQ_ERROR;
    const bool closed = std::fclose(handle) == 0;
    if (tagged && SQ_SUCCEEDED(result) && closed)
        return SQ_OK;
    // Leave no truncated file behind that a later load would stumble over.
    std::remove(filename);
    if (SQ_FAILED(result))
        return SQ_ERROR;
    return sq_throwerror(v, "io error");
}

SQRESULT sqstd_register_iolib(HSQUIRRELVM v)
{
    sq_pushstring(v, "file", -1);
    sqstd::PushStreamClass(v);
    sq_newclass(v, SQTrue);
    sq_settypetag(v, -1, FileTypeTag());
    sqstd::native::RegisterFunctions(v, g_fileMethods, true);
    sq_push(v, -1);
    sqstd::native::StoreRegistryValue(v, FileClassKey);
    sq_createslot(v, -3);
    sqstd::native::RegisterFunctions(v, g_ioFunctions, false);
    RegisterStandardStream(v, "stdout", stdout);
    RegisterStandardStream(v, "stdin", stdin);
    RegisterStandardStream(v, "stderr", stderr);
    return SQ_OK;
}
