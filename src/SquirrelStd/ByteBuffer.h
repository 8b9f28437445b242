#pragma once

#include "Stream.h"

#include <vector>

namespace sqstd {

// The growable byte buffer behind the script class "blob": a stream whose
// writes past the end extend it, and whose bytes can also be addressed one
// by one.
class ByteBuffer : public Stream {
public:
    // Largest size a buffer may take; bigger requests are refused.
    static constexpr size_t MaxSize = size_t{256} * 1024 * 1024;

    explicit ByteBuffer(size_t size = 0);

    size_t Read(void* buffer, size_t size) override;
    size_t Write(const void* data, size_t size) override;
    bool Seek(int64_t offset, Origin origin) override;
    int64_t Tell() override { return static_cast<int64_t>(m_position); }
    int64_t Length() override { return static_cast<int64_t>(m_bytes.size()); }
    bool AtEnd() override { return m_position >= m_bytes.size(); }
    bool Flush() override { return true; }
    bool IsValid() const override { return true; }

    // Changes the size; new bytes are zero, and the pointer is pulled back
    // when it would lie past the end. False if the size is too large.
    bool Resize(size_t size);

    // Reverse the byte order of every whole 16-bit or 32-bit unit; bytes of
    // an incomplete last unit stay as they are.
    void SwapPairs();
    void SwapQuads();

    size_t Size() const { return m_bytes.size(); }
    uint8_t* Data() { return m_bytes.data(); }
    const uint8_t* Data() const { return m_bytes.data(); }

private:
    // Whether data points into this buffer's storage.
    bool Holds(const void* data) const;

    std::vector<uint8_t> m_bytes;
    size_t m_position = 0;
};

} // namespace sqstd
