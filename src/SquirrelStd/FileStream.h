#pragma once

#include "Stream.h"

#include <cstdio>
#include <string>

namespace sqstd {

// A stream on a C runtime file: the object behind the script class "file".
class FileStream : public Stream {
public:
    // Wraps an open handle; closes it on destruction only when owned.
    FileStream(std::FILE* handle, bool owned);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Opens exactly the given path with an fopen mode ("r", "wb+", ...);
    // null when the mode is malformed or the file cannot be opened.
    static std::FILE* OpenFile(const std::string& path, const std::string& mode);
    static bool IsValidMode(const std::string& mode);

    size_t Read(void* buffer, size_t size) override;
    size_t Write(const void* data, size_t size) override;
    bool Seek(int64_t offset, Origin origin) override;
    int64_t Tell() override;
    int64_t Length() override;
    bool AtEnd() override;
    bool Flush() override;
    bool IsValid() const override { return m_handle != nullptr; }

    // Closes the file now (when owned) and leaves the stream invalid.
    void Close();

    std::FILE* Handle() const { return m_handle; }

private:
    // The C runtime needs a flush or seek between a write and a read (and
    // between a read and a write) on the same file; the stream inserts it.
    enum class LastOperation { None, Read, Write };
    void SwitchTo(LastOperation next);

    std::FILE* m_handle;
    bool m_owned;
    LastOperation m_last = LastOperation::None;
};

} // namespace sqstd
