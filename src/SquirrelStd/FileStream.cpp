/*
 * Wraps a C runtime FILE handle as a Stream, mapping reads, writes, seeks and size queries onto
 * fread, fwrite, fseek and ftell. Every call on a null or closed handle returns a neutral failure
 * value instead of touching the runtime. The stream records whether its last transfer was a read
 * or a write, and SwitchTo inserts the flush or seek the runtime needs before the direction
 * changes. Seek, Length and Flush clear that record because they already reposition or flush the
 * file.
 */
#include "FileStream.h"

namespace sqstd {

FileStream::FileStream(std::FILE* handle, bool owned) : m_handle(handle), m_owned(owned) {}

FileStream::~FileStream()
{
    Close();
}

void FileStream::Close()
{
    // An unowned handle is left open for its owner, but it is still dropped, so a second Close or
    // the destructor does nothing.
    if (m_handle && m_owned)
        std::fclose(m_handle);
    m_handle = nullptr;
}

bool FileStream::IsValidMode(const std::string& mode)
{
    if (mode.empty() || mode.size() > 3)
        return false;
    if (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')
        return false;
    bool plus = false;
    bool binary = false;
    for (size_t i = 1; i < mode.size(); ++i) {
        // The reference picks which flag this character would set; a character that is neither '+'
        // nor 'b' is rejected by the next check anyway.
        bool& seen = mode[i] == '+' ? plus : binary;
        // A repeated flag fails, so "rb+" and "a+b" pass but "r++" and "wbb" do not.
        if ((mode[i] != '+' && mode[i] != 'b') || seen)
            return false;
        seen = true;
    }
    return true;
}

std::FILE* FileStream::OpenFile(const std::string& path, const std::string& mode)
{
    // A path with an embedded zero byte is refused, since c_str would cut it short and open a
    // different file.
    if (!IsValidMode(mode) || path.find('\0') != std::string::npos)
        return nullptr;
    return std::fopen(path.c_str(), mode.c_str());
}

void FileStream::SwitchTo(LastOperation next)
{
    if (m_last == LastOperation::Write && next == LastOperation::Read)
        std::fflush(m_handle);
    else if (m_last == LastOperation::Read && next == LastOperation::Write)
        std::fseek(m_handle, 0, SEEK_CUR);
    m_last = next;
}

size_t FileStream::Read(void* buffer, size_t size)
{
    if (!m_handle || size == 0)
        return 0;
    SwitchTo(LastOperation::Read);
    return std::fread(buffer, 1, size, m_handle);
}

size_t FileStream::Write(const void* data, size_t size)
{
    if (!m_handle || size == 0)
        return 0;
    SwitchTo(LastOperation::Write);
    return std::fwrite(data, 1, size, m_handle);
}

bool FileStream::Seek(int64_t offset, Origin origin)
{
    if (!m_handle)
        return false;
    int whence = SEEK_SET;
    switch (origin) {
    case Origin::Begin: whence = SEEK_SET; break;
    case Origin::Current: whence = SEEK_CUR; break;
    case Origin::End: whence = SEEK_END; break;
    }
    // fseek already satisfies the runtime's rule between reads and writes, so no further switch is
    // needed.
    m_last = LastOperation::None;
    return std::fseek(m_handle, static_cast<long>(offset), whence) == 0;
}

int64_t FileStream::Tell()
{
    return m_handle ? static_cast<int64_t>(std::ftell(m_handle)) : -1;
}

int64_t FileStream::Length()
{
    if (!m_handle)
        return -1;
    // Length moves the pointer to the end to measure it, then seeks back to the saved position and
    // forgets the last transfer.
    const long here = std::ftell(m_handle);
    if (here < 0 || std::fseek(m_handle, 0, SEEK_END) != 0)
        return -1;
    const long length = std::ftell(m_handle);
    std::fseek(m_handle, here, SEEK_SET);
    m_last = LastOperation::None;
    return length;
}

bool FileStream::AtEnd()
{
    if (!m_handle)
        return true;
    // feof covers streams that cannot report a length; on those, Length returns -1 and the
    // comparison below is false.
    if (std::feof(m_handle))
        return true;
    // A seekable file is at its end when the pointer has reached the length.
    const int64_t here = Tell();
    const int64_t length = Length();
    return here >= 0 && length >= 0 && here >= length;
}

bool FileStream::Flush()
{
    if (!m_handle)
        return false;
    m_last = LastOperation::None;
    return std::fflush(m_handle) == 0;
}

} // namespace sqstd
