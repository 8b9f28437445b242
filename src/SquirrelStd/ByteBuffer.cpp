#include "ByteBuffer.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace sqstd {

ByteBuffer::ByteBuffer(size_t size) : m_bytes(std::min(size, MaxSize), 0)
{
    // Even an empty buffer has a storage address: callers tell a missing
    // buffer from an empty one by a null payload pointer.
    m_bytes.reserve(1);
}

size_t ByteBuffer::Read(void* buffer, size_t size)
{
    const size_t count = std::min(size, m_bytes.size() - std::min(m_position, m_bytes.size()));
    if (count > 0)
        std::memcpy(buffer, m_bytes.data() + m_position, count);
    m_position += count;
    return count;
}

size_t ByteBuffer::Write(const void* data, size_t size)
{
    if (size == 0)
        return 0;
    if (m_position > MaxSize || size > MaxSize - m_position)
        return 0;
    if (m_position + size > m_bytes.size()) {
        if (Holds(data)) {
            // A buffer written into itself: growing may move its bytes, so
            // the write takes them as they were when it began.
            const auto* bytes = static_cast<const uint8_t*>(data);
            const std::vector<uint8_t> before(bytes, bytes + size);
            return Write(before.data(), size);
        }
        m_bytes.resize(m_position + size);
    }
    // The source may overlap the bytes it overwrites.
    std::memmove(m_bytes.data() + m_position, data, size);
    m_position += size;
    return size;
}

bool ByteBuffer::Holds(const void* data) const
{
    const auto* at = static_cast<const uint8_t*>(data);
    const std::less_equal<const uint8_t*> notAfter;
    return notAfter(m_bytes.data(), at) && !notAfter(m_bytes.data() + m_bytes.capacity(), at);
}

bool ByteBuffer::Seek(int64_t offset, Origin origin)
{
    int64_t base = 0;
    switch (origin) {
    case Origin::Begin: base = 0; break;
    case Origin::Current: base = static_cast<int64_t>(m_position); break;
    case Origin::End: base = static_cast<int64_t>(m_bytes.size()); break;
    }
    const int64_t target = base + offset;
    if (target < 0 || target > static_cast<int64_t>(m_bytes.size()))
        return false;
    m_position = static_cast<size_t>(target);
    return true;
}

bool ByteBuffer::Resize(size_t size)
{
    if (size > MaxSize)
        return false;
    m_bytes.resize(size, 0);
    m_position = std::min(m_position, size);
    return true;
}

void ByteBuffer::SwapPairs()
{
    for (size_t i = 0; i + 2 <= m_bytes.size(); i += 2)
        std::swap(m_bytes[i], m_bytes[i + 1]);
}

void ByteBuffer::SwapQuads()
{
    for (size_t i = 0; i + 4 <= m_bytes.size(); i += 4)
        std::reverse(m_bytes.begin() + static_cast<std::ptrdiff_t>(i), m_bytes.begin() + static_cast<std::ptrdiff_t>(i + 4));
}

} // namespace sqstd
